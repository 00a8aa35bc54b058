/*
 * Builds, reads and removes a desktop autostart entry file for one program. path() derives the
 * file's location from the config home and the entry's name. setEnabled writes the whole file
 * through a save file or deletes it, escaping the name with escapeValue and quoting the executable
 * through execValue. isEnabled scans only the [Desktop Entry] group for the two keys that switch
 * an entry off.
 */
#include "platform/autostart/AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kx {

namespace {

QString configHome()
{
    // qEnvironmentVariable gives an empty string for an unset variable, so unset and empty fall
    // back alike.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base-directory rules ignore a relative value.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

/// A value of a desktop entry key with the line-level escapes applied.
QString escapeValue(const QString &text)
{
    // Only backslash and tab are rewritten, e.g. `a\b` becomes `a\\b`.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

} // namespace

AutostartEntry::AutostartEntry(QString name, QString executable)
    : m_name(std::move(name))
    , m_executable(std::move(executable))
{ }

AutostartEntry AutostartEntry::forApplication()
{
    return AutostartEntry(
        QStringLiteral("KELDRIX"), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

QString AutostartEntry::path() const
{
    return configHome() + QStringLiteral("/autostart/") + m_name + QStringLiteral(".desktop");
}

QString AutostartEntry::execValue(const QString &program)
{
    // Always quoted; inside the quotes `"`, `` ` ``, `$` and `\` take a backslash, and `%`
    // is doubled so that no field code is read out of the path (setEnabled refuses such a
    // path all the same: GLib's loader looks for the doubled name and skips the entry).
    QString quoted = QStringLiteral("\"");
    // For /opt/a$b%c the quoted text is "/opt/a\$b%%c", and escapeValue then doubles the
    // backslash, giving "/opt/a\\$b%%c".
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeValue(quoted);
}

bool AutostartEntry::isEnabled() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Keys count only inside the [Desktop Entry] group; each later group header switches reading
    // off again.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    // A readable file with neither switch-off key counts as enabled, an empty one included; a
    // missing or unreadable file counts as disabled.
    return true;
}

void AutostartEntry::setEnabled(bool on) const
{
    const QString target = path();
    if (!on) {
        // Removing an entry that does not exist is no error, so switching off twice succeeds.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw AutostartError("cannot remove " + target.toStdString());
        return;
    }
    // Checked before any folder or file is touched, so a refused path leaves the entry as it was.
    if (!QDir::isAbsolutePath(m_executable) || m_executable.contains(QLatin1Char('\n'))
        || m_executable.contains(QLatin1Char('\r')) || m_executable.contains(QLatin1Char('%')))
        throw AutostartError("the executable path cannot be written into an autostart entry");
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw AutostartError("cannot create the folder of " + target.toStdString());
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.5\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeValue(m_name), execValue(m_executable));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw AutostartError("cannot write " + target.toStdString() + ": " + file.errorString().toStdString());
}

} // namespace kx
