/*
 * Turns one table of limits into command-line options and reads the parsed values back into a
 * HostBounds. Each table row names an option, gives its help text and points at the one field it
 * sets, either a qint64 byte count or an int. options() makes one option per row with that field's
 * default as its default value. from() walks the same rows, checks each value against its range
 * and stores it, so the parser must have been given options() before it parsed.
 */
#include "platform/tunneld/HostBounds.h"

#include "platform/tunneld/TunneldLog.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDebug>
#include <cstdlib>
#include <limits>

namespace kx::tunneld {

namespace {

/// One option: its name, what it bounds, and the field it sets.
struct Bound {
    const char *name;
    const char *description;
    // Each row sets exactly one of these two pointers: wide for a qint64 field, counted in bytes
    // unless a unit says otherwise, and narrow for an int field.
    qint64 HostBounds::*wide = nullptr;
    int HostBounds::*narrow = nullptr;
    // The smallest accepted value; only the descriptor reserve lowers it to 0.
    qint64 least = 1;
    /// What the value counts, when not bytes or things.
    const char *unit = nullptr;
};

// Rows that leave out `wide` by writing nullptr name an int field; rows that give only `wide`
// leave `narrow` null.
const Bound kBounds[] = {
    { "accept-batch", "Connections taken per wake-up of the socket.", nullptr, &HostBounds::acceptBatch },
    { "frames-per-turn", "Frames of one user, over all its connections, handled per turn.", nullptr,
        &HostBounds::framesPerTurn },
    { "max-connections-per-user", "Open connections one user other than root may hold.", nullptr,
        &HostBounds::maxConnectionsPerUser },
    { "max-connections", "Open connections of all users but root together.", nullptr, &HostBounds::maxConnections },
    { "descriptor-reserve", "Descriptors kept from other users' connections for root's and the host's own.", nullptr,
        &HostBounds::descriptorReserve, 0 },
    { "requests-per-connection", "Requests one connection may have in flight.", nullptr,
        &HostBounds::requestsPerConnection },
    { "requests-per-user", "Requests one user other than root may have in flight.", nullptr,
        &HostBounds::requestsPerUser },
    { "write-limit", "Unsent bytes a connection may pile up.", &HostBounds::writeLimit },
    { "max-buffered-bytes", "Bytes all connections but root's may hold together.", &HostBounds::maxBufferedBytes },
    { "user-buffered-bytes", "Bytes one user other than root may hold (a quarter of the machine-wide cap unless set).",
        &HostBounds::userBufferedBytes },
    { "messages-in-flight", "Tunnel messages one connection may have waiting.", nullptr,
        &HostBounds::messagesInFlight },
    { "queued-messages", "Messages one tunnel's provider may have unanswered.", nullptr, &HostBounds::queuedMessages },
    { "queued-message-bytes", "Bytes of the messages one tunnel's provider has unanswered.",
        &HostBounds::queuedMessageBytes },
    { "provider-reply-ms", "How long a tunnel message waits for its provider's answer.", nullptr,
        &HostBounds::providerReplyMs, 1, "ms" },
    { "max-profile-bytes", "Largest stored tunnel profile.", &HostBounds::maxProfileBytes },
    { "max-profiles-per-user", "Tunnel profiles one user may keep.", nullptr, &HostBounds::maxProfilesPerUser },
    { "max-on-demand-rules", "On-demand rules of one personal profile.", nullptr, &HostBounds::maxOnDemandRules },
    { "max-personal-profile-bytes", "Largest stored personal profile.", &HostBounds::maxPersonalProfileBytes },
};

QCommandLineOption optionFor(const Bound &bound)
{
    // A default-built HostBounds supplies each default, so the help text always shows the struct's
    // own initial values.
    const HostBounds defaults;
    const qint64 value = bound.wide ? defaults.*bound.wide : defaults.*bound.narrow;
    // The value name is the row's unit when it has one, else "bytes" for wide fields and "count"
    // for narrow ones: provider-reply-ms shows "ms", write-limit "bytes".
    return QCommandLineOption(QString::fromLatin1(bound.name), QString::fromLatin1(bound.description),
        bound.unit       ? QString::fromLatin1(bound.unit)
            : bound.wide ? QStringLiteral("bytes")
                         : QStringLiteral("count"),
        QString::number(value));
}

} // namespace

qint64 numberOption(const QCommandLineParser &parser, const QString &name, qint64 least, qint64 most)
{
    bool ok = false;
    // An empty or non-numeric value fails the conversion and so exits like an out-of-range one.
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < least || value > most) {
        qCCritical(lcTunneld).noquote() << "bad value for --" + name;
        std::exit(2);
    }
    return value;
}

QList<QCommandLineOption> HostBounds::options()
{
    QList<QCommandLineOption> options;
    for (const auto &bound : kBounds)
        options.append(optionFor(bound));
    return options;
}

HostBounds HostBounds::from(const QCommandLineParser &parser)
{
    HostBounds bounds;
    for (const auto &bound : kBounds) {
        // Int fields accept at most the int maximum, so the int() cast below cannot overflow; wide
        // fields stop at a quarter of the qint64 maximum.
        const qint64 most = bound.wide ? std::numeric_limits<qint64>::max() / 4 : std::numeric_limits<int>::max();
        const qint64 value = numberOption(parser, QString::fromLatin1(bound.name), bound.least, most);
        if (bound.wide)
            bounds.*bound.wide = value;
        else
            bounds.*bound.narrow = int(value);
    }
    // The loop has already stored this option's default; without an explicit value it is replaced
    // by a quarter of the parsed cap, e.g. --max-buffered-bytes 1000 gives 250.
    if (!parser.isSet(QStringLiteral("user-buffered-bytes")))
        bounds.userBufferedBytes = bounds.maxBufferedBytes / 4;
    return bounds;
}

} // namespace kx::tunneld
