#include "platform/tunneld/NetworkChangeRecord.h"

#include "platform/async/AsyncLock.h"
#include "platform/async/Latch.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx::tunneld {

using hostlink::NetworkChange;

namespace {

const QString kHolders = QStringLiteral("holders");
/// Far above what any number of tunnels records; a larger file is not ours.
constexpr qint64 kMaxRecordSize = 4 * 1024 * 1024;
/// How long one run of `ip` or `resolvectl` may take; one that takes longer is killed and counts as failed.
constexpr std::chrono::milliseconds kRunTimeout = std::chrono::seconds(10);
/// How long a killed run gets to end.
constexpr std::chrono::milliseconds kKillGrace = std::chrono::seconds(1);

[[noreturn]] void failRecord(const QString &what)
{
    throw PlatformError(HostError::domain, HostError::internalFailure, what);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

/// The program's standard output when it ran and succeeded; nothing otherwise.
std::optional<QByteArray> outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(int(kRunTimeout.count()))) {
        process.kill();
        process.waitForFinished(int(kKillGrace.count()));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

/// Waits until the process has ended, failed to start, or `limit` has passed; true when it ended.
QCoro::Task<bool> ended(QProcess *process, std::chrono::milliseconds limit)
{
    if (process->state() == QProcess::NotRunning)
        co_return true;
    const auto latch = std::make_shared<Latch>();
    QObject::connect(process, &QProcess::finished, latch.get(), &Latch::open);
    QObject::connect(
        process, &QProcess::errorOccurred, latch.get(), [latch = latch.get()](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                latch->open();
        });
    // Real time, not the shared clock: the process runs in real time, and a test's virtual clock would
    // end it before it could answer.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, latch.get(), &Latch::open);
    deadline.start(limit);
    co_await latch->wait();
    co_return process->state() == QProcess::NotRunning;
}

/// How a run ended, and what it wrote to its standard output.
struct Ran {
    NetworkChangeRecord::RunResult result;
    QByteArray output;
};

/// Runs the program to its end without blocking the event loop; `current` points at it meanwhile.
QCoro::Task<Ran> runLater(QString program, QStringList arguments, QPointer<QProcess> &current)
{
    auto process = std::make_unique<QProcess>();
    current = process.get();
    process->start(program, arguments);
    if (!co_await ended(process.get(), kRunTimeout)) {
        process->kill();
        if (!co_await ended(process.get(), kKillGrace)) {
            // Still not gone (stuck in the kernel): it frees itself once it ends, and nobody waits for it.
            QProcess *orphan = process.release();
            QObject::connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
        }
        co_return Ran { { false, QStringLiteral("no answer") }, {} };
    }
    if (process->error() == QProcess::FailedToStart)
        co_return Ran { { false, process->errorString() }, {} };
    const bool succeeded = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    co_return Ran { { succeeded, QString::fromUtf8(process->readAllStandardError()).trimmed() },
        process->readAllStandardOutput().trimmed() };
}

/// outputOf() without blocking the event loop.
QCoro::Task<std::optional<QByteArray>> outputLater(QString program, QStringList arguments, QPointer<QProcess> &current)
{
    const Ran ran = co_await runLater(std::move(program), std::move(arguments), current);
    if (!ran.result.succeeded)
        co_return std::nullopt;
    co_return ran.output;
}

bool runQuietly(const QString &program, const QStringList &arguments)
{
    return outputOf(program, arguments).has_value();
}

/// The `ip` arguments that list exactly the change, when it is in place.
QStringList ipShowArguments(const NetworkChange &change)
{
    QStringList arguments;
    if (change.isIPv6())
        arguments << QStringLiteral("-6");
    if (change.kind == NetworkChange::Kind::address) {
        const QString host = change.address.section(QLatin1Char('/'), 0, 0);
        arguments << QStringLiteral("-o") << QStringLiteral("addr") << QStringLiteral("show") << QStringLiteral("dev")
                  << change.device << QStringLiteral("to")
                  << host + (change.isIPv6() ? QStringLiteral("/128") : QStringLiteral("/32"));
        return arguments;
    }
    arguments << QStringLiteral("route") << QStringLiteral("show") << QStringLiteral("exact") << change.address
              << QStringLiteral("proto") << QString::number(change.protocol);
    if (change.unreachable)
        arguments << QStringLiteral("type") << QStringLiteral("unreachable");
    if (!change.gateway.isEmpty())
        arguments << QStringLiteral("via") << change.gateway;
    if (!change.device.isEmpty())
        arguments << QStringLiteral("dev") << change.device;
    return arguments;
}

bool writeFully(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void restoreResolvConf(const NetworkChange &change)
{
    QFile file(change.path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray now = file.read(change.written.size() + 1);
    file.close();
    // Someone rewrote it since (or the tunnel restored it): theirs stays.
    if (now != change.written)
        return;
    // In place, not by rename: in a network namespace the file is a bind mount.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(change.original) != change.original.size())
        qCWarning(lcTunneld).noquote() << "cannot restore" << change.path;
}

} // namespace

struct NetworkChangeRecord::Queue {
    AsyncLock turn;
    /// False once the record is closed or gone: an operation whose turn comes then ends without touching it.
    bool open = true;
    /// The run in its turn now, if any.
    QPointer<QProcess> current;
};

NetworkChangeRecord::NetworkChangeRecord(Options options)
    : m_options(std::move(options))
    , m_queue(std::make_shared<Queue>())
{ }

NetworkChangeRecord::~NetworkChangeRecord()
{
    m_queue->open = false;
    // No event loop turns any more (the host is going down): what holders were promised is undone now.
    m_revertsOwed.removeDuplicates();
    bool changed = false;
    for (const auto &holder : std::as_const(m_revertsOwed)) {
        const auto it = m_changes.find(holder);
        if (it == m_changes.end())
            continue;
        for (auto change = it->second.crbegin(); change != it->second.crend(); ++change)
            undo(*change);
        m_changes.erase(it);
        changed = true;
    }
    if (changed)
        saveUndone();
}

void NetworkChangeRecord::saveUndone()
{
    try {
        save();
    } catch (const PlatformError &error) {
        // Undone already; a stale entry is undone once more (harmlessly) at the next start.
        qCWarning(lcTunneld).noquote() << error.what();
    }
}

void NetworkChangeRecord::close()
{
    if (!m_queue->open)
        return;
    m_queue->open = false;
    // The run in flight ends first, so that nothing is made after its undo: it gets a moment to end by
    // itself, and is killed then. A change it made was recorded before it ran, and goes with the rest.
    if (QProcess *process = m_queue->current; process && process->state() != QProcess::NotRunning) {
        if (!process->waitForFinished(int(kKillGrace.count()))) {
            qCWarning(lcTunneld).noquote() << "killing" << process->program() << "at the host's stop";
            process->kill();
            process->waitForFinished(int(kKillGrace.count()));
        }
    }
    m_revertsOwed.clear();
    bool changed = false;
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        const auto &[holder, changes] = *it;
        if (m_kept.contains(holder)) {
            // Still waiting for its module to know whether its tunnel runs: the next start decides again.
            qCInfo(lcTunneld).noquote() << "keeping the network changes" << holder << "left behind for the next start";
            ++it;
            continue;
        }
        qCInfo(lcTunneld).noquote() << "undoing the network changes of" << holder << "at the host's stop";
        for (auto change = changes.crbegin(); change != changes.crend(); ++change)
            undo(*change);
        it = m_changes.erase(it);
        changed = true;
    }
    if (changed)
        saveUndone();
}

void NetworkChangeRecord::open(const std::function<bool(const QString &holder)> &keep)
{
    const QString folder = QFileInfo(m_options.path).absolutePath();
    if (!QDir().mkpath(folder))
        failRecord(QStringLiteral("cannot make %1").arg(folder));
    struct stat info { };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        failRecord(QStringLiteral("%1 must belong to the host's user and be writable by nobody else").arg(folder));

    // Undone before the file is emptied: a crash meanwhile leaves them to undo (again) at the next start.
    const auto leftovers = readLeftovers();
    m_changes.clear();
    m_kept.clear();
    for (const auto &[holder, changes] : leftovers) {
        if (keep && keep(holder)) {
            qCInfo(lcTunneld).noquote() << "keeping the network changes" << holder
                                        << "left behind until its tunnel is known";
            m_changes[holder] = changes;
            m_kept.append(holder);
            continue;
        }
        qCInfo(lcTunneld).noquote() << "undoing the network changes" << holder << "left behind";
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            undo(*it);
    }
    save();
}

std::map<QString, QList<NetworkChange>> NetworkChangeRecord::readLeftovers() const
{
    std::map<QString, QList<NetworkChange>> leftovers;
    const int fd = ::open(QFile::encodeName(m_options.path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            qCWarning(lcTunneld).noquote() << "network record" << m_options.path << "unreadable:" << errnoText();
        return leftovers;
    }
    QFile file;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || info.st_size > kMaxRecordSize
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        qCWarning(lcTunneld).noquote() << "network record" << m_options.path
                                       << "is not the host's own; not acting on it";
        return leftovers;
    }
    const QJsonObject holders = QJsonDocument::fromJson(file.read(kMaxRecordSize)).object().value(kHolders).toObject();
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        for (const auto &value : it.value().toArray()) {
            try {
                leftovers[it.key()].append(NetworkChange::fromJson(value.toObject()));
            } catch (const std::invalid_argument &error) {
                qCWarning(lcTunneld).noquote() << "network record: skipping a malformed change:" << error.what();
            }
        }
    }
    return leftovers;
}

void NetworkChangeRecord::save()
{
    QJsonObject holders;
    for (const auto &[holder, changes] : m_changes) {
        QJsonArray list;
        for (const auto &change : changes)
            list.append(change.toJson());
        holders.insert(holder, list);
    }
    const QByteArray bytes = QJsonDocument(QJsonObject { { kHolders, holders } }).toJson(QJsonDocument::Compact);
    const QByteArray target = QFile::encodeName(m_options.path);
    const QByteArray temporary = target + ".new";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        failRecord(QStringLiteral("cannot write the network record: %1").arg(errnoText()));
    // Durable before the change is made: the record must survive a crash right after.
    const bool written = writeFully(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        const QString reason = errnoText();
        ::unlink(temporary.constData());
        failRecord(QStringLiteral("cannot write the network record: %1").arg(reason));
    }
    const int folder = ::open(
        QFile::encodeName(QFileInfo(m_options.path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

QCoro::Task<bool> NetworkChangeRecord::isInPlace(NetworkChange change) const
{
    switch (change.kind) {
    case NetworkChange::Kind::address:
    case NetworkChange::Kind::route: {
        const auto output = co_await outputLater(m_options.ipProgram, ipShowArguments(change), m_queue->current);
        co_return output && !output->isEmpty();
    }
    case NetworkChange::Kind::resolvConf: {
        QFile file(change.path);
        co_return file.open(QIODevice::ReadOnly) && file.read(change.written.size() + 1) == change.written;
    }
    case NetworkChange::Kind::resolvedLink:
        // The link is the tunnel's own device: its DNS is this tunnel's alone.
        co_return false;
    }
    co_return false;
}

QCoro::Task<bool> NetworkChangeRecord::add(QString holder, NetworkChange change)
{
    const auto queue = m_queue;
    co_await queue->turn.lock();
    const AsyncLock::Guard turn(queue->turn);
    if (!queue->open)
        failRecord(QStringLiteral("the network record is closed"));
    const bool inPlace = co_await isInPlace(change);
    if (!queue->open)
        failRecord(QStringLiteral("the network record is closed"));
    if (inPlace) {
        qCInfo(lcTunneld).noquote() << "network change of" << holder
                                    << "in place already, not recorded:" << change.description();
        co_return false;
    }
    m_changes[holder].append(change);
    m_kept.removeAll(holder);
    try {
        save();
    } catch (const PlatformError &) {
        auto &changes = m_changes[holder];
        changes.removeLast();
        if (changes.isEmpty())
            m_changes.erase(holder);
        throw;
    }
    co_return true;
}

void NetworkChangeRecord::discard(const QString &holder, const NetworkChange &change)
{
    const auto it = m_changes.find(holder);
    if (it == m_changes.end())
        return;
    const qsizetype at = it->second.lastIndexOf(change);
    if (at < 0)
        return;
    it->second.removeAt(at);
    if (it->second.isEmpty())
        m_changes.erase(it);
    try {
        save();
    } catch (const PlatformError &error) {
        // Still listed on disk: the next start undoes it, which is what a crash would have done.
        qCWarning(lcTunneld).noquote() << error.what();
    }
}

QCoro::Task<std::optional<NetworkChangeRecord::RunResult>> NetworkChangeRecord::run(
    QString holder, NetworkChange change, QString program, QStringList arguments)
{
    const auto queue = m_queue;
    co_await queue->turn.lock();
    const AsyncLock::Guard turn(queue->turn);
    // Reverted while it waited: making it now would leave a change nobody undoes.
    if (!queue->open || !changesOf(holder).contains(change))
        co_return std::nullopt;
    const Ran ran = co_await runLater(std::move(program), std::move(arguments), queue->current);
    co_return ran.result;
}

QCoro::Task<void> NetworkChangeRecord::revert(QString holder)
{
    const auto queue = m_queue;
    // Owed from here on, even if the record ends before this turn comes.
    m_revertsOwed.append(holder);
    m_kept.removeAll(holder);
    co_await queue->turn.lock();
    const AsyncLock::Guard turn(queue->turn);
    if (!queue->open)
        co_return; // the record's end undid it
    // Adds wait for their turn: nothing joins the list while it is undone.
    const auto changes = changesOf(holder);
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        co_await undoLater(*change);
        if (!queue->open)
            co_return;
    }
    m_revertsOwed.removeOne(holder);
    if (m_changes.erase(holder) == 0)
        co_return;
    try {
        save();
    } catch (const PlatformError &error) {
        // Undone already; a stale entry is undone once more (harmlessly) at the next start.
        qCWarning(lcTunneld).noquote() << error.what();
    }
}

std::optional<NetworkChangeRecord::Command> NetworkChangeRecord::undoCommand(const NetworkChange &change) const
{
    switch (change.kind) {
    case NetworkChange::Kind::address:
    case NetworkChange::Kind::route:
        // Fails when the change is gone already (often with its device): nothing to do then.
        return Command { m_options.ipProgram, change.ipUndoArguments() };
    case NetworkChange::Kind::resolvConf:
        // A file to put back, no program to run.
        restoreResolvConf(change);
        return std::nullopt;
    case NetworkChange::Kind::resolvedLink:
        if (::if_nametoindex(change.device.toLatin1().constData()) == 0)
            return std::nullopt;
        return Command { m_options.resolvectlProgram, { QStringLiteral("revert"), change.device } };
    }
    return std::nullopt;
}

void NetworkChangeRecord::undo(const NetworkChange &change) const
{
    if (const auto command = undoCommand(change))
        runQuietly(command->program, command->arguments);
}

QCoro::Task<void> NetworkChangeRecord::undoLater(NetworkChange change) const
{
    if (const auto command = undoCommand(change))
        co_await outputLater(command->program, command->arguments, m_queue->current);
}

QList<NetworkChange> NetworkChangeRecord::changesOf(const QString &holder) const
{
    const auto it = m_changes.find(holder);
    return it == m_changes.end() ? QList<NetworkChange> {} : it->second;
}

QStringList NetworkChangeRecord::holders() const
{
    QStringList names;
    for (const auto &[holder, changes] : m_changes)
        names << holder;
    return names;
}

} // namespace kx::tunneld
