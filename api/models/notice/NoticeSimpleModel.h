#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The previous or next notice beside a full notice, identified by its number.
class NoticeSimpleModel {
public:
    NoticeSimpleModel() = default;
    /// The identity always comes from `no`; the `id` argument is not used.
    NoticeSimpleModel(qint64 id, QString title, QString registDate, qint64 views, qint64 no);

    qint64 id() const { return m_id; }

    QString title;
    QString registDate;
    qint64 views = 0;
    qint64 no = 0;

    static constexpr const char *titleKey = "title";
    static constexpr const char *registDateKey = "regDate";
    static constexpr const char *viewsKey = "views";
    static constexpr const char *noKey = "no";

    static NoticeSimpleModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

private:
    qint64 m_id = 0;
};

} // namespace kx
