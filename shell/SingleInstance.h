#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace kx {

/// Keeps one running application per user. The first start listens on a local socket in
/// the user's runtime directory; a later start finds it, asks it to bring its window
/// forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// `folder` holds the socket; by default the user's runtime directory.
    explicit SingleInstance(const QString &name, QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when this process is the one to run: it now answers later starts. False when
    /// another one runs and has been asked to come forward.
    bool claim();
    const QString &socketPath() const { return m_path; }

signals:
    /// A later start asked this one to show its window.
    void activationRequested();

private:
    QString m_path;
    QLocalServer *m_server = nullptr;
};

} // namespace kx
