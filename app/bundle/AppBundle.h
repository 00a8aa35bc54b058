#pragma once

#include <QString>
#include <optional>

namespace kx {

/// What the application knows about itself: its bundle identifier, its name and
/// its short version. Read afresh at every call, as the running process sets them
/// once at start (QCoreApplication's name and version, MainBundle's identifier).
class AppBundle {
public:
    /// The bundle identifier; absent when none was set.
    static std::optional<QString> identifier();
    /// The application's name, empty when none was set.
    static QString name();
    /// The short version text; absent when none was set.
    static std::optional<QString> shortVersion();
};

} // namespace kx
