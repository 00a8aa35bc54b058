#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QCommandLineOption;
class QCommandLineParser;

namespace kx::tunneld {

/// Every limit the tunnel host keeps against its local callers, in one place.
/// The defaults are what ships; each has a command-line option of the same
/// meaning, so tests can set small values. Root's connections are bounded
/// only by the descriptor reserve; every other limit applies to each uid
/// but root's.
struct HostBounds {
    /// Connections taken per wake-up of the listening socket before the host
    /// returns to its event loop, so connect/close loops cannot starve it.
    int acceptBatch = 16;
    /// Frames of one uid, over all its connections, handled in one turn of
    /// the host's reading; root's are handled first in every turn.
    int framesPerTurn = 16;
    /// Open connections one user other than root may hold; more are closed at once.
    int maxConnectionsPerUser = 32;
    /// Open connections of all users but root together; more are closed at once.
    int maxConnections = 384;
    /// Descriptors kept from other users' connections for root's and the
    /// host's own (providers, their links, files): the connection cap is
    /// lowered to the process's descriptor limit less this.
    int descriptorReserve = 128;
    /// Requests one connection may have in flight; more fail at once.
    int requestsPerConnection = 16;
    /// Requests one uid other than root may have in flight over all its connections.
    int requestsPerUser = 64;
    /// Unsent bytes a connection may pile up before it is dropped.
    qint64 writeLimit = 4 << 20;
    /// Bytes all connections but root's may hold together (frames read in
    /// part, requests not yet answered, replies not yet sent).
    qint64 maxBufferedBytes = 64 << 20;
    /// Bytes one uid other than root may hold; at most a quarter of the
    /// machine-wide cap, so one uid alone never reaches it.
    qint64 userBufferedBytes = maxBufferedBytes / 4;
    /// `tunnel.message` requests one connection may have waiting.
    int messagesInFlight = 16;
    /// Provider messages one tunnel may have queued, and their bytes.
    int queuedMessages = 64;
    qint64 queuedMessageBytes = 4 << 20;
    /// Milliseconds a `tunnel.message` request waits for the provider's answer
    /// before it fails; the message counts against its tunnel's queue until the
    /// provider answers it or its link closes.
    int providerReplyMs = 10 * 1000;
    /// A stored tunnel profile's size, and how many one user may keep.
    qint64 maxProfileBytes = 64 * 1024;
    int maxProfilesPerUser = 16;
    /// On-demand rules of one personal profile, and the stored file's size.
    int maxOnDemandRules = 32;
    qint64 maxPersonalProfileBytes = 64 * 1024;

    /// One command-line option for each field, with the default as its value.
    static QList<QCommandLineOption> options();
    /// The bounds `parser` was given. A value that is not a positive number
    /// (or, for the descriptor reserve, not zero or more) ends the process
    /// with status 2 and a message naming the option. Without its own option
    /// the per-user byte budget stays a quarter of the machine-wide cap.
    static HostBounds from(const QCommandLineParser &parser);
};

/// The whole number given for the option `name`; a value that is not one, or lies outside
/// [least, most], ends the program with status 2 and says which option.
qint64 numberOption(const QCommandLineParser &parser, const QString &name, qint64 least, qint64 most);

} // namespace kx::tunneld
