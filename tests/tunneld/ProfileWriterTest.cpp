// The profile writer takes its users' writes in turn, one each, keeps each
// user's writes in their order, and at its finish runs what was queued or,
// past its bound, drops the rest and lets a write that does not return go.

#include "platform/tunneld/ProfileWriter.h"

#include "platform/hostlink/PlatformError.h"
#include "tests/support/RunTask.h"

#include <QString>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace kx;
using kx::tunneld::ProfileWriter;
using kxtest::runTask;

namespace {

/// Writes that only note, in order, that they ran; the first may be held until the test lets it go.
class Writes {
public:
    std::function<void()> noting(const QString &name)
    {
        return [this, name] {
            const std::lock_guard lock(m_mutex);
            m_ran.push_back(name);
        };
    }

    /// A write that says it began, then waits for release().
    std::function<void()> held(const QString &name)
    {
        return [this, name] {
            m_began.set_value();
            m_release.wait();
            noting(name)();
        };
    }

    void waitUntilHeld() { m_began.get_future().wait(); }
    void release() { m_releaser.set_value(); }

    std::vector<QString> ran()
    {
        const std::lock_guard lock(m_mutex);
        return m_ran;
    }

private:
    std::mutex m_mutex;
    std::vector<QString> m_ran;
    std::promise<void> m_began;
    std::promise<void> m_releaser;
    std::shared_future<void> m_release = m_releaser.get_future().share();
};

struct Queued {
    uid_t owner;
    const char *name;
};

TEST(ProfileWriterTest, UsersTakeTurnsAndEachUsersWritesKeepTheirOrder)
{
    ProfileWriter writer;
    Writes writes;
    std::vector<QCoro::Task<void>> tasks;
    const auto first = writes.held(QStringLiteral("a0"));
    tasks.push_back(writer.run(1000, first));
    writes.waitUntilHeld();
    // A flood of one member, then one write each of another member and of root.
    const Queued queued[] = { { 1000, "a1" }, { 1000, "a2" }, { 1000, "a3" }, { 1000, "a4" }, { 1001, "b1" },
        { 0, "root1" }, { 1001, "b2" } };
    for (const auto &q : queued) {
        const auto write = writes.noting(QString::fromLatin1(q.name));
        tasks.push_back(writer.run(q.owner, write));
    }
    writes.release();
    for (auto &task : tasks)
        runTask(std::move(task));
    const std::vector<QString> expected { QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("b1"),
        QStringLiteral("root1"), QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("a3"),
        QStringLiteral("a4") };
    EXPECT_EQ(writes.ran(), expected);
}

TEST(ProfileWriterTest, AWriteReturnsItsResultOrItsFailure)
{
    ProfileWriter writer;
    const auto answer = [] { return 42; };
    EXPECT_EQ(runTask(writer.run(1000, answer)), 42);
    const auto failing = [] { throw PlatformError(VPNError::domain, VPNError::configurationReadWriteFailed, "full"); };
    try {
        runTask(writer.run(1000, failing));
        ADD_FAILURE() << "the failure was lost";
    } catch (const PlatformError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("full"));
    }
}

TEST(ProfileWriterTest, FinishRunsTheQueuedWritesWithinItsBound)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds bound;
        /// The held write returns while finish() waits; otherwise only after it gave up.
        bool returnsInTime;
    };
    const Case cases[] = {
        { "the held write returns", std::chrono::seconds(30), true },
        { "the held write does not return in time", std::chrono::milliseconds(50), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = std::make_unique<ProfileWriter>();
        Writes writes;
        std::vector<QCoro::Task<void>> tasks;
        const auto first = writes.held(QStringLiteral("held"));
        tasks.push_back(writer->run(1000, first));
        writes.waitUntilHeld();
        for (const auto &q : { Queued { 1000, "a" }, Queued { 1001, "b" }, Queued { 0, "root" } }) {
            const auto write = writes.noting(QString::fromLatin1(q.name));
            tasks.push_back(writer->run(q.owner, write));
        }
        std::thread releaser;
        if (c.returnsInTime)
            releaser = std::thread([&] { writes.release(); });
        const bool finished = writer->finish(c.bound);
        if (releaser.joinable())
            releaser.join();
        EXPECT_EQ(finished, c.returnsInTime);
        if (c.returnsInTime) {
            EXPECT_EQ(writes.ran().size(), 4u) << "a queued write was lost";
            for (auto &task : tasks)
                EXPECT_NO_THROW(runTask(std::move(task)));
            continue;
        }
        // The queued writes were dropped and their callers told; they never run, even once the held one returns.
        for (std::size_t i = 1; i < tasks.size(); ++i)
            EXPECT_THROW(runTask(std::move(tasks[i])), PlatformError);
        writes.release();
        EXPECT_NO_THROW(runTask(std::move(tasks[0])));
        writer.reset();
        const std::vector<QString> expected { QStringLiteral("held") };
        EXPECT_EQ(writes.ran(), expected);
    }
}

} // namespace
