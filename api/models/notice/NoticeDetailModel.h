#pragma once

#include "api/models/notice/FileInfoModel.h"
#include "api/models/notice/NoticeSimpleModel.h"

#include <QString>
#include <optional>
#include <vector>

namespace kx {

class JsonDecoder;
class JsonValue;

/// A full notice with its attachments and its neighbours.
struct NoticeDetailModel {
    QString title;
    QString adminID;
    QString registDate;
    /// The notice body as the service sends it (shown as a web page).
    QString content;
    qint64 views = 0;
    std::vector<FileInfoModel> fileInfos;
    std::optional<NoticeSimpleModel> preNotiData;
    std::optional<NoticeSimpleModel> nextNotiData;

    static constexpr const char *titleKey = "title";
    static constexpr const char *adminIDKey = "regAdmId";
    static constexpr const char *registDateKey = "regDate";
    static constexpr const char *contentKey = "content";
    static constexpr const char *viewsKey = "views";
    static constexpr const char *fileInfosKey = "fileInfos";
    static constexpr const char *preNotiDataKey = "preNotiData";
    static constexpr const char *nextNotiDataKey = "nextNotiData";

    static NoticeDetailModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
