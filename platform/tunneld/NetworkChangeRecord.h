#pragma once

#include "platform/hostlink/NetworkChange.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kx::tunneld {

/// The host's record of the network changes tunnels have made and not yet
/// undone, kept in a root-owned file so that it outlives a crash of the host
/// itself. A tunnel (a provider process, the personal VPN) records each change
/// under its own holder name before it makes it; when the holder is gone (its
/// process ended, however it ended) the host undoes what it left, newest first.
/// At start the host undoes whatever a previous run left in the file.
///
/// Undoing is exact and may run any number of times: a route is deleted only
/// with its protocol number (so a route anyone else added stays), an address
/// only on its device, resolv.conf is restored only while it still holds what
/// the tunnel wrote, and a resolved link is reverted only while it exists.
///
/// Its runs of `ip` and `resolvectl` go one at a time, in the order they were
/// asked for, and never block the event loop: a slow `ip` delays the changes
/// waiting behind it, not the host's other callers. A holder that makes its
/// changes from the host (the personal VPN) runs them in the same order
/// (run()). Only the start (open()) and the host's stop (close()), where no
/// event loop runs, run them blocking.
class NetworkChangeRecord {
public:
    struct Options {
        /// The record's file; its folder is made (0700) when missing.
        QString path;
        QString ipProgram = QStringLiteral("ip");
        QString resolvectlProgram = QStringLiteral("resolvectl");
    };

    /// How a program that made a change ended.
    struct RunResult {
        bool succeeded = false;
        /// Its standard error, or why it did not run to its end.
        QString error;
    };

    explicit NetworkChangeRecord(Options options);
    /// Undoes, blocking, what holders asked to revert and whose turn has not
    /// come; the rest stays recorded, as after a crash. The host's stop is close().
    ~NetworkChangeRecord();
    NetworkChangeRecord(const NetworkChangeRecord &) = delete;
    NetworkChangeRecord &operator=(const NetworkChangeRecord &) = delete;

    /// Undoes what the file of a previous run lists, then starts an empty
    /// record. A file that root does not own, or that others may write, is not
    /// acted on (logged and replaced). The changes of holders `keep` names stay
    /// made and recorded: their module decides once it knows whether their
    /// tunnel still runs, and reverts them otherwise. Throws PlatformError
    /// (HostError::internalFailure) when the record cannot be written.
    void open(const std::function<bool(const QString &holder)> &keep = {});

    /// The host's stop, once no event loop runs any more: the run in flight gets
    /// a moment to end and is killed then, and every change still recorded,
    /// whoever holds it and whether or not its revert was asked for, is undone,
    /// blocking, newest first per holder. Only the changes open() kept and
    /// nobody has decided on since (no revert asked for, nothing added) stay,
    /// for the next start to keep again. Operations still waiting for their
    /// turn end without touching anything, and no change is recorded or made
    /// after it. Any number of times; never throws.
    void close();

    /// Records `change` for `holder` on disk before it is made, in its turn. A
    /// change in place already (another holder's, or the machine's own) is not
    /// the holder's to undo: it is not recorded, and false is returned. Throws
    /// PlatformError (HostError::internalFailure) when it cannot be saved or the
    /// record ended first; the change must then not be made.
    QCoro::Task<bool> add(QString holder, hostlink::NetworkChange change);
    /// Forgets a change recorded for `holder` that turned out to be in place
    /// already (`ip` answered "File exists"), without undoing it. Never throws.
    void discard(const QString &holder, const hostlink::NetworkChange &change);

    /// Runs `program` to make `change`, which `holder` recorded with add(), in its turn: after the checks
    /// and undos asked for before it, before those asked for later, killed after 10 s. Nothing runs, and
    /// nothing is returned, when the change is no longer recorded for the holder by then (reverted
    /// meanwhile) or the record ended. Never throws.
    QCoro::Task<std::optional<RunResult>> run(
        QString holder, hostlink::NetworkChange change, QString program, QStringList arguments);

    /// Undoes what `holder` recorded, newest first, and forgets it, in its turn:
    /// a change asked for later is looked at only once this one is undone. The
    /// undo is owed from this call on: when the record ends before its turn
    /// comes, the record's end undoes it. Never throws.
    QCoro::Task<void> revert(QString holder);

    QList<hostlink::NetworkChange> changesOf(const QString &holder) const;
    QStringList holders() const;
    const QString &path() const { return m_options.path; }

    /// Undoes one change if it is still in place, blocking; never throws. For
    /// the start and the end, where no event loop runs.
    void undo(const hostlink::NetworkChange &change) const;

private:
    /// The order of runs, shared with the operations waiting for their turn,
    /// which may outlive the record.
    struct Queue;

    /// The change is on the machine already, exactly as it would be made.
    QCoro::Task<bool> isInPlace(hostlink::NetworkChange change) const;
    struct Command {
        QString program;
        QStringList arguments;
    };
    /// The run that undoes `change`, if it takes one; a resolv.conf is put back here and then.
    std::optional<Command> undoCommand(const hostlink::NetworkChange &change) const;
    /// undo() without blocking.
    QCoro::Task<void> undoLater(hostlink::NetworkChange change) const;
    void save();
    /// Saves what is left after changes were undone; a failure is only logged.
    void saveUndone();
    /// The changes the file lists, oldest first per holder; nothing when it is absent or not to be trusted.
    std::map<QString, QList<hostlink::NetworkChange>> readLeftovers() const;

    Options m_options;
    std::map<QString, QList<hostlink::NetworkChange>> m_changes;
    std::shared_ptr<Queue> m_queue;
    /// Holders whose revert was asked for and has not finished, once per request.
    QStringList m_revertsOwed;
    /// Holders of an earlier run whose changes open() kept, until they are reverted or added to.
    QStringList m_kept;
};

} // namespace kx::tunneld
