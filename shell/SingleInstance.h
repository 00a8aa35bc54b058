#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace kx {

/// Keeps one running application per user. The first start listens on a local socket in
/// the user's runtime directory; a later start finds it, asks it to bring its window
/// forward and ends. Whatever else sits at the socket's path or its lock's path (a
/// directory, a file, a link, a socket nobody answers on) is moved out of the way without
/// following it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        /// This process is the one to run: it now answers later starts.
        run,
        /// Another one runs and has been asked to come forward.
        handedOver,
        /// Another one holds the socket but does not answer (it hangs or is stopped): this start
        /// ends without running beside it (see errorString()).
        notAnswering,
        /// The guard could not be set up (see errorString()): running unguarded would let a
        /// second instance start beside this one.
        failed,
    };

    /// `folder` holds the socket; by default the user's runtime directory.
    explicit SingleInstance(const QString &name, QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    const QString &socketPath() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }
    /// Why the last claim failed or found the running one not answering.
    const QString &errorString() const { return m_error; }

signals:
    /// A later start asked this one to show its window.
    void activationRequested();

private:
    Claim fail(QString why);
    void serve();

    QString m_path;
    QString m_error;
    QLocalServer *m_server = nullptr;
};

} // namespace kx
