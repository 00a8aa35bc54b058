#pragma once

#include <QString>
#include <stdexcept>

namespace kx {

/// Writing or removing the autostart entry failed; the entry is as it was.
class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Start at login for the desktop session: an XDG autostart entry
/// `$XDG_CONFIG_HOME/autostart/<name>.desktop` (`~/.config` when the variable is unset
/// or not absolute) that runs `executable`. The entry is replaced atomically and removed
/// when switched off; nothing else in the folder is touched.
class AutostartEntry {
public:
    /// `executable` must be an absolute path.
    AutostartEntry(QString name, QString executable);
    /// The application's own entry: its name and the running executable's absolute path.
    static AutostartEntry forApplication();

    /// Where the entry lives.
    QString path() const;
    /// True while an entry exists that the session starts (not marked hidden).
    bool isEnabled() const;
    /// Writes or removes the entry. Throws AutostartError when that fails, and for an
    /// executable path that desktop sessions do not all read back alike (a line break or `%`).
    void setEnabled(bool on) const;

    /// The Exec value for `program`: quoted and escaped as desktop entries read it.
    static QString execValue(const QString &program);

private:
    QString m_name;
    QString m_executable;
};

} // namespace kx
