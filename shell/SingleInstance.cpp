#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr int kWaitMs = 2000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownReply = "shown\n";
// A running instance answers from its event loop, which its own start-up holds until the window is
// made (seconds on a loaded machine): a start while it starts must not take it for hung.
constexpr int kAnswerWaitMs = 15000;

std::optional<mode_t> typeAt(const QString &path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mode & S_IFMT;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Clears `path` of whatever is there, never following it: a link or a file is unlinked
// itself; a directory is renamed aside (it may hold somebody's files) and removed only
// when empty. Empty when the path is clear, else why not.
QString clear(const QString &path)
{
    const std::optional<mode_t> type = typeAt(path);
    if (!type)
        return errno == ENOENT ? QString() : path + QStringLiteral(": ") + systemError();
    const QByteArray name = QFile::encodeName(path);
    if (*type != S_IFDIR) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return path + QStringLiteral(": cannot remove: ") + systemError();
        return QString();
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray aside = name + ".aside-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0) {
            ::rmdir(aside.constData()); // kept aside when not empty
            return QString();
        }
        if (errno != EEXIST)
            break;
    }
    return path + QStringLiteral(": a folder that cannot be moved aside: ") + systemError();
}

enum class Answer { nobody, shown, silent };

Answer askRunningInstance(const QString &path)
{
    // Only a socket is asked: connecting follows a link, to wherever it points.
    if (typeAt(path) != S_IFSOCK)
        return Answer::nobody;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kWaitMs))
        return Answer::nobody;
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kWaitMs);
    // The kernel takes the connection even for a process that is stopped or hung: only its answer says
    // that it runs.
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < kShownReply.size() && socket.waitForReadyRead(kAnswerWaitMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.startsWith(kShownReply) ? Answer::shown : Answer::silent;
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

SingleInstance::Claim SingleInstance::fail(QString why)
{
    m_error = std::move(why);
    return Claim::failed;
}

SingleInstance::Claim SingleInstance::claim()
{
    // Two starts at once: the lock lets one check and listen at a time. A lock file is
    // the one thing that may sit at its path; a live holder's is waited for.
    if (const std::optional<mode_t> type = typeAt(lockPath()); type && *type != S_IFREG)
        if (QString why = clear(lockPath()); !why.isEmpty())
            return fail(why);
    QLockFile lock(lockPath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kWaitMs)) {
        qint64 pid = 0;
        QString host, application;
        // A file that names no holder is no lock anybody can hold: replaced.
        if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &application))
            return fail(lockPath() + QStringLiteral(": the lock cannot be taken"));
        if (QString why = clear(lockPath()); !why.isEmpty())
            return fail(why);
        if (!lock.tryLock(kWaitMs))
            return fail(lockPath() + QStringLiteral(": the lock cannot be taken"));
    }
    switch (askRunningInstance(m_path)) {
    case Answer::shown:
        return Claim::handedOver;
    case Answer::silent:
        m_error = m_path + QStringLiteral(": no answer to the request to come forward");
        return Claim::notAnswering;
    case Answer::nobody:
        break;
    }
    // Nobody answers: whatever is at the path is left over.
    if (QString why = clear(m_path); !why.isEmpty())
        return fail(why);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path))
        return fail(m_path + QStringLiteral(": cannot listen: ") + m_server->errorString());
    serve();
    return Claim::run;
}

void SingleInstance::serve()
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show")) {
                    socket->write(kShownReply);
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace kx
