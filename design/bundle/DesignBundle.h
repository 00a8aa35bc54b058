#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kx::design {

/// The view library's resource bundle: a directory "Brenvalo_Design.bundle" shipped with the application.
class DesignBundle {
public:
    static constexpr const char *bundleName = "Brenvalo_Design.bundle";
    static constexpr const char *missingMessage = "unable to find bundle named Brenvalo_Design";

    /// The bundle directory, searched once per process. Stops the process when no location holds it.
    static const QString &designModule();

    /// Where an installed program keeps its data, relative to its prefix.
    static constexpr const char *installedDataDir = "share/keldrix";

    /// Where the bundle may live, in search order: the directory of the running executable (a
    /// build, or a program unpacked with its bundle beside it), the directory of the binary that
    /// holds this library's code, and the install prefix's data directory found from the
    /// executable's own location (<executable dir>/../share/keldrix), so that an installed or
    /// relocated program finds its bundle without any path built into it. Locations that do not
    /// exist are absent.
    static QList<std::optional<QString>> candidateLocations();
    static QList<std::optional<QString>> candidateLocations(
        const QString &executableDir, const std::optional<QString> &libraryDir);

    /// The first candidate whose "Brenvalo_Design.bundle" opens as a directory; absent candidates
    /// are skipped, a missing or unreadable bundle directory counts as a miss.
    static std::optional<QString> find(const QList<std::optional<QString>> &candidates);
    /// As find(), but stops the process with `missingMessage` when no candidate holds the bundle.
    static QString findOrStop(const QList<std::optional<QString>> &candidates);

    /// Full paths of the bundle's files with the extension `extension`, top level only, in name order.
    static QStringList pathsForResources(const QString &bundle, const QString &extension);
};

} // namespace kx::design
