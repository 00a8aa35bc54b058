#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace kx {

/// One release of an update feed (an RSS "appcast").
struct AppcastItem {
    QString title;
    /// The version the release is compared by: its short version, else its build version.
    QString version;
    /// The release's web page (https only); never the download itself.
    std::optional<QUrl> page;
};

/// Reads an appcast's items. Throws std::runtime_error for a document that is not well formed.
std::vector<AppcastItem> parseAppcast(const QByteArray &document);

/// The item with the highest version; nothing for an empty feed.
std::optional<AppcastItem> newestItem(const std::vector<AppcastItem> &items);

} // namespace kx
