#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <map>
#include <optional>
#include <sys/types.h>

namespace kx::hostlink {
class FrameChannel;
}

namespace kx::tunneld {

/// Shares the host's event loop fairly among users, not connections. The
/// host's channels are pulled: a readable one only becomes pending. Each turn
/// (one pass, then back to the event loop) serves root's pending channels
/// first, then every other uid with pending channels in round-robin order,
/// each uid at most `framesPerTurn` frames taken one at a time round-robin
/// across its pending channels. A flood on many connections therefore costs
/// any other user at most one budget per turn. A channel stays queued until a
/// pass leaves it with no whole frame buffered and nothing unread in its
/// socket; new data after that makes it pending again, so none is forgotten.
class FrameScheduler : public QObject {
    Q_OBJECT
public:
    explicit FrameScheduler(int framesPerTurn, QObject *parent = nullptr);

    /// Makes `channel` pulled and serves it as one of `uid`'s from now on,
    /// until it closes.
    void add(hostlink::FrameChannel *channel, uid_t uid);

private:
    void enqueue(hostlink::FrameChannel *channel, uid_t uid);
    void scheduleTurn();
    void runTurn();
    /// Serves one uid's budget; true when it still has pending channels.
    bool serve(uid_t uid);

    int m_framesPerTurn;
    bool m_turnScheduled = false;
    /// The uid whose budget is being served, out of m_users meanwhile.
    std::optional<uid_t> m_serving;
    /// Each uid's pending channels in round-robin order.
    std::map<uid_t, std::deque<QPointer<hostlink::FrameChannel>>> m_pending;
    /// Uids other than root with pending channels, in the order they are served next.
    std::deque<uid_t> m_users;
};

} // namespace kx::tunneld
