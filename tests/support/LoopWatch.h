#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace kxtest {

/// Watches the GUI thread's event loop while it lives: when the loop takes no queued call for
/// `bound`, the test program ends with status 1, naming `what`. A loop stuck inside one handler
/// never comes back to the test to fail it; this ends it instead of the test's time-out. The
/// loop is only looked at while the test spins it, so `bound` is a generous ceiling.
class LoopWatch {
public:
    LoopWatch(std::string what, std::chrono::milliseconds bound)
        : m_what(std::move(what))
        , m_bound(bound)
    {
        beat();
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
        m_beat.start(50);
        m_thread = std::thread([this] { watch(); });
    }
    ~LoopWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    LoopWatch(const LoopWatch &) = delete;
    LoopWatch &operator=(const LoopWatch &) = delete;

private:
    using Clock = std::chrono::steady_clock;

    void beat() { m_last = Clock::now().time_since_epoch().count(); }
    /// The servers the test started would outlive it: no destructor runs on the way out.
    static void endChildren()
    {
        std::error_code error;
        for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;)
                ::kill(child, SIGTERM);
        }
    }
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; })) {
            const auto last = Clock::time_point(Clock::duration(m_last.load()));
            if (Clock::now() - last > m_bound) {
                std::fprintf(stderr, "FAILED: the event loop took no call for %lld ms: %s\n",
                    static_cast<long long>(m_bound.count()), m_what.c_str());
                std::fflush(stderr);
                endChildren();
                std::_Exit(1);
            }
        }
    }

    std::string m_what;
    std::chrono::milliseconds m_bound;
    QTimer m_beat;
    std::atomic<Clock::rep> m_last;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

/// Whether the GUI thread's event loop runs a call queued now within `bound`.
inline bool answersQueuedCall(std::chrono::milliseconds bound)
{
    // Shared: a call that comes after the bound still has its flag to set.
    const auto answered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [answered] { *answered = true; }, Qt::QueuedConnection);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (*answered)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    return *answered;
}

} // namespace kxtest
