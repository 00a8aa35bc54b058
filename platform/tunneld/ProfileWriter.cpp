#include "platform/tunneld/ProfileWriter.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kx::tunneld {

ProfileWriter::ProfileWriter()
    : m_thread(QThread::create([queues = m_queues] { work(queues); }))
{
    m_thread->setObjectName(QStringLiteral("profile writer"));
    m_thread->start();
}

ProfileWriter::~ProfileWriter()
{
    finish(stopWait);
}

std::exception_ptr ProfileWriter::dropped()
{
    return std::make_exception_ptr(PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed,
        QStringLiteral("the tunnel host stopped before the profile was written")));
}

void ProfileWriter::syncDirectory(const QByteArray &directory)
{
    const int dir = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ProfileWriter::post(uid_t owner, Job job)
{
    {
        const std::lock_guard lock(m_queues->mutex);
        if (m_queues->finishing)
            throw std::logic_error("profile write queued after the writer finished");
        auto &queue = m_queues->byOwner[owner];
        if (queue.empty())
            m_queues->turns.push_back(owner);
        queue.push_back(std::move(job));
    }
    m_queues->wake.notify_one();
}

void ProfileWriter::work(const std::shared_ptr<Queues> &queues)
{
    std::unique_lock lock(queues->mutex);
    for (;;) {
        queues->wake.wait(lock, [&] { return !queues->turns.empty() || queues->finishing; });
        if (queues->turns.empty())
            return;
        // One write of the owner whose turn it is; the owner comes round again after the others.
        const uid_t owner = queues->turns.front();
        queues->turns.pop_front();
        auto &queue = queues->byOwner[owner];
        Job job = std::move(queue.front());
        queue.pop_front();
        if (queue.empty())
            queues->byOwner.erase(owner);
        else
            queues->turns.push_back(owner);
        lock.unlock();
        // What the caller shares with the job is freed on the caller's thread (it holds a QObject): the
        // write hands its share to the event loop, and the drop, not needed now, lets go of its own first.
        job.drop = nullptr;
        job.write();
        job = {};
        lock.lock();
    }
}

bool ProfileWriter::finish(std::chrono::milliseconds bound)
{
    if (!m_thread)
        return true;
    {
        const std::lock_guard lock(m_queues->mutex);
        m_queues->finishing = true;
    }
    m_queues->wake.notify_one();
    if (m_thread->wait(QDeadlineTimer(bound.count()))) {
        delete m_thread;
        m_thread = nullptr;
        return true;
    }
    // A write the disk does not return: the rest are dropped, and the thread is let go with it. It holds
    // nothing of the writer but the queues it shares, and ends once the write returns.
    std::map<uid_t, std::deque<Job>> dropped;
    {
        const std::lock_guard lock(m_queues->mutex);
        dropped.swap(m_queues->byOwner);
        m_queues->turns.clear();
    }
    std::size_t count = 0;
    for (auto &[owner, queue] : dropped) {
        count += queue.size();
        for (auto &job : queue)
            job.drop();
    }
    qCWarning(lcTunneld).noquote() << "a profile write did not return within" << bound.count() << "ms at stop;" << count
                                   << "queued writes dropped";
    // Kept where the end of the process still finds it: never deleted while it may run.
    static auto *const letGo = new std::deque<QThread *>;
    letGo->push_back(std::exchange(m_thread, nullptr));
    return false;
}

} // namespace kx::tunneld
