#pragma once

#include <QString>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One row of the notice list, identified by its number.
class NoticeModel {
public:
    NoticeModel() = default;
    NoticeModel(qint64 no, QString title, QString adminID, qint64 views, QString registDate);

    /// Equal to `no` as the record was made or read.
    qint64 id() const { return m_id; }

    qint64 no = 0;
    QString title;
    QString adminID;
    qint64 views = 0;
    QString registDate;

    static constexpr const char *noKey = "no";
    static constexpr const char *titleKey = "title";
    static constexpr const char *adminIDKey = "regAdmId";
    static constexpr const char *viewsKey = "views";
    static constexpr const char *registDateKey = "regDate";

    static NoticeModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

private:
    qint64 m_id = 0;
};

} // namespace kx
