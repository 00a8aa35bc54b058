#pragma once

#include <QObject>
#include <QString>

namespace kx {

/// The process's word that a local store file was found damaged, kept aside and
/// replaced by a fresh one. Stores raise it whenever that happens (often before any
/// window exists); the screen that can tell the user takes it once, when it can.
class LocalDataNotice : public QObject {
    Q_OBJECT
public:
    static LocalDataNotice &shared();

    /// Records that the file was kept as `keptPath` and announces it.
    void raise(const QString &keptPath);
    /// True while a raised notice has not been taken.
    bool isPending() const { return m_pending; }
    /// Takes the pending notice: true once per raise.
    bool take();
    /// Where the last damaged file was kept; empty when none was.
    const QString &keptPath() const { return m_keptPath; }

signals:
    void raised();

private:
    bool m_pending = false;
    QString m_keptPath;
};

} // namespace kx
