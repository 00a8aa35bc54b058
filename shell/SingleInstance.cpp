#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace kx {

namespace {

constexpr int kWaitMs = 2000;
const QByteArray kShowRequest = "show\n";

bool askRunningInstance(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QString folder, QObject *parent)
    : QObject(parent)
{
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    m_path = QDir(folder).filePath(name + QStringLiteral(".instance"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    // Two starts at once: the lock lets one check and listen at a time.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(kWaitMs);
    if (askRunningInstance(m_path))
        return false;
    // Nobody answers: a socket file left there is stale.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        qWarning("KELDRIX: cannot listen on %s: %s", qUtf8Printable(m_path), qUtf8Printable(m_server->errorString()));
        return true; // run anyway; only the forwarding of later starts is lost
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show"))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace kx
