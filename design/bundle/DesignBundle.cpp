/*
 * Finds the view library's resource bundle by trying candidate directories in order and taking the
 * first that holds a readable, enterable bundle directory. designModule runs that search once per
 * process and stops the process if it fails; pathsForResources then lists the bundle's files of
 * one extension.
 */
#include "design/bundle/DesignBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <dlfcn.h>

namespace kx::design {

namespace {

std::optional<QString> existingDirectory(const QString &path)
{
    // Empty or non-directory paths become absent; cleanPath also resolves the "/../" of the
    // install-prefix candidate.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::cleanPath(path);
}

std::optional<QString> directoryOfThisLibrary()
{
    Dl_info info {};
    // Any function of this library locates the binary it was linked into (the executable for a static build).
    if (dladdr(reinterpret_cast<const void *>(&DesignBundle::designModule), &info) == 0 || !info.dli_fname)
        return std::nullopt;
    return existingDirectory(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
}

} // namespace

QList<std::optional<QString>> DesignBundle::candidateLocations()
{
    return candidateLocations(QCoreApplication::applicationDirPath(), directoryOfThisLibrary());
}

QList<std::optional<QString>> DesignBundle::candidateLocations(
    const QString &executableDir, const std::optional<QString> &libraryDir)
{
    return {
        existingDirectory(executableDir),
        libraryDir,
        existingDirectory(executableDir + QStringLiteral("/../") + QString::fromLatin1(installedDataDir)),
    };
}

std::optional<QString> DesignBundle::find(const QList<std::optional<QString>> &candidates)
{
    for (const auto &candidate : candidates) {
        if (!candidate)
            continue;
        const QFileInfo bundle(QDir(*candidate).filePath(QString::fromLatin1(bundleName)));
        // For a directory, isExecutable means it can be entered.
        if (bundle.isDir() && bundle.isReadable() && bundle.isExecutable())
            return QDir::cleanPath(bundle.absoluteFilePath());
    }
    return std::nullopt;
}

const QString &DesignBundle::designModule()
{
    // Function-local static: concurrent first readers wait for the one search.
    static const QString bundle = findOrStop(candidateLocations());
    return bundle;
}

QString DesignBundle::findOrStop(const QList<std::optional<QString>> &candidates)
{
    auto found = find(candidates);
    if (!found)
        qFatal("%s", missingMessage);
    return *found;
}

QStringList DesignBundle::pathsForResources(const QString &bundle, const QString &extension)
{
    const QDir dir(bundle);
    QStringList paths;
    // The extension is given without a dot: "png" builds the filter "*.png".
    const auto names = dir.entryList({ QStringLiteral("*.") + extension }, QDir::Files | QDir::Readable, QDir::Name);
    for (const auto &name : names)
        paths << dir.filePath(name);
    return paths;
}

} // namespace kx::design
