/*
 * Maps a provider's bundle identifier to the executable registered under that name in a registry
 * directory, refusing with PlatformError configurationInvalid whenever the identifier, the
 * directory, the entry or its target fails a check. executableFor() resolves and checks the
 * directory, checks the entry by its own owner (it may be a symlink), then resolves and checks the
 * file it leads to. statusOf() runs the same checks and turns a refusal into a reason rather than
 * an exception.
 */
#include "platform/tunneld/ProviderRegistry.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/TrustedPath.h"

#include <QFile>
#include <QRegularExpression>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::tunneld {

namespace {
[[noreturn]] void refuse(const QString &why)
{
    throw PlatformError(VPNError::domain, VPNError::configurationInvalid, QStringLiteral("provider: ") + why);
}

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

/// It and every folder above it owned by root or the host's user, and writable by nobody else.
void requireTrusted(const QByteArray &path, bool directory)
{
    // stat follows links; callers pass paths already resolved by realpath, so the checks apply to
    // the real directory or file.
    struct stat info { };
    if (::stat(path.constData(), &info) != 0)
        refuse(QStringLiteral("not registered"));
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        refuse(QStringLiteral("registry entry of the wrong kind"));
    if (const auto problem = TrustedPath::problem(QFile::decodeName(path)))
        refuse(QStringLiteral("registry entry not owned by the host or writable by others (") + *problem
            + QLatin1Char(')'));
    // Only the owner's execute bit is required.
    if (!directory && !(info.st_mode & S_IXUSR))
        refuse(QStringLiteral("registered provider is not executable"));
}
} // namespace

ProviderRegistry::ProviderRegistry(QString directory)
    : m_directory(std::move(directory))
{ }

bool ProviderRegistry::isValidBundleIdentifier(const QString &bundleIdentifier)
{
    // Anchored at the true end: "$" would also match before a final newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]*(\\.[A-Za-z0-9_-]+)*")));
    // A name starts with a letter or digit and has dot-separated parts of letters, digits, "_" and
    // "-": "a.b-c" passes, while ".x", "a..b" and anything with "/" fail, so the entry always
    // stays directly inside the registry directory.
    return bundleIdentifier.size() <= 255 && pattern.match(bundleIdentifier).hasMatch();
}

QString ProviderRegistry::executableFor(const QString &bundleIdentifier) const
{
    if (!isValidBundleIdentifier(bundleIdentifier))
        refuse(QStringLiteral("malformed bundle identifier"));
    // Everything below is checked and used through the folder's resolved path.
    char resolvedDirectory[PATH_MAX];
    // realpath resolves every symlink in the directory's path, so later checks see the real folder
    // chain.
    if (!::realpath(QFile::encodeName(m_directory).constData(), resolvedDirectory))
        refuse(QStringLiteral("no provider registry"));
    const QByteArray directory(resolvedDirectory);
    requireTrusted(directory, true);
    const QByteArray entry = directory + '/' + QFile::encodeName(bundleIdentifier);
    // The entry itself, when it is a link, must be ours too; then the file it leads to.
    struct stat link { };
    // lstat inspects the entry itself, not what it points to, so a link planted by another user is
    // refused even if its target would pass.
    if (::lstat(entry.constData(), &link) != 0)
        refuse(QStringLiteral("not registered: ") + bundleIdentifier);
    if (!trustedOwner(link.st_uid))
        refuse(QStringLiteral("registry entry not owned by the host"));
    char resolved[PATH_MAX];
    // Fails for a dangling link or a missing target.
    if (!::realpath(entry.constData(), resolved))
        refuse(QStringLiteral("registered provider missing: ") + bundleIdentifier);
    requireTrusted(QByteArray(resolved), false);
    return QFile::decodeName(resolved);
}

hostlink::ProviderStatus ProviderRegistry::statusOf(const QString &bundleIdentifier) const
{
    hostlink::ProviderStatus status;
    if (isValidBundleIdentifier(bundleIdentifier)) {
        struct stat entry { };
        const QByteArray path = QFile::encodeName(m_directory) + '/' + QFile::encodeName(bundleIdentifier);
        // Uses the unresolved directory and lstat, so a dangling link counts as registered while
        // the check below still reports it not runnable; a malformed identifier leaves registered
        // false.
        status.registered = ::lstat(path.constData(), &entry) == 0;
    }
    try {
        executableFor(bundleIdentifier);
        status.runnable = true;
    } catch (const PlatformError &refused) {
        status.runnable = false;
        status.reason = refused.message();
    }
    return status;
}

} // namespace kx::tunneld
