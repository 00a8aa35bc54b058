#include "platform/tunneld/FrameScheduler.h"

#include "platform/hostlink/FrameChannel.h"

#include <algorithm>

namespace kx::tunneld {

using hostlink::FrameChannel;

FrameScheduler::FrameScheduler(int framesPerTurn, QObject *parent)
    : QObject(parent)
    , m_framesPerTurn(std::max(1, framesPerTurn))
{ }

void FrameScheduler::add(FrameChannel *channel, uid_t uid)
{
    channel->setPulled(true);
    connect(channel, &FrameChannel::framesPending, this, [this, channel, uid] { enqueue(channel, uid); });
}

void FrameScheduler::enqueue(FrameChannel *channel, uid_t uid)
{
    // A channel says it is pending once, until a pass leaves it with nothing to handle.
    auto &queue = m_pending[uid];
    if (queue.empty() && uid != 0 && m_serving != uid)
        m_users.push_back(uid);
    queue.push_back(channel);
    scheduleTurn();
}

void FrameScheduler::scheduleTurn()
{
    if (m_turnScheduled)
        return;
    m_turnScheduled = true;
    QMetaObject::invokeMethod(this, &FrameScheduler::runTurn, Qt::QueuedConnection);
}

void FrameScheduler::runTurn()
{
    m_turnScheduled = false;
    serve(0);
    // The uids pending as the turn began, each once; one still pending goes to the back.
    for (auto users = m_users.size(); users > 0 && !m_users.empty(); --users) {
        const uid_t uid = m_users.front();
        m_users.pop_front();
        m_serving = uid;
        const bool more = serve(uid);
        m_serving.reset();
        if (more)
            m_users.push_back(uid);
    }
    if (!m_pending.empty())
        scheduleTurn();
}

bool FrameScheduler::serve(uid_t uid)
{
    int budget = m_framesPerTurn;
    for (;;) {
        // Looked up each time: handling a frame may queue channels of any uid.
        const auto found = m_pending.find(uid);
        if (found == m_pending.end())
            return false;
        auto &queue = found->second;
        if (queue.empty()) {
            m_pending.erase(found);
            return false;
        }
        if (budget <= 0)
            return true;
        const QPointer<FrameChannel> channel = queue.front();
        queue.pop_front();
        if (!channel || !channel->isOpen())
            continue;
        budget -= std::max(1, channel->handleFrames(1));
        if (channel && channel->isPending()) {
            const auto again = m_pending.find(uid);
            if (again != m_pending.end())
                again->second.push_back(channel);
            else
                m_pending[uid].push_back(channel);
        }
    }
}

} // namespace kx::tunneld
