/*
 * Tests detach(). It starts a task at once with a guard QObject, passes the result to a
 * continuation only while the guard lives, logs exceptions that escape under the
 * keldrix.platform.async category, and lists running tasks by name. LogCapture installs a message
 * handler that keeps only that category's lines. Most tests install a VirtualClock through
 * ScopedClock, so Clock::shared() sleeps wait for advance().
 */
#include "platform/async/Detach.h"

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"
#include "tests/support/RunTask.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kx;

namespace {

/// Collects the async toolkit's log lines while it lives.
class LogCapture {
public:
    // s_lines is static, so lines from an earlier capture are cleared, and the filter rule turns
    // on debug output so debug-level cancellation lines reach the handler.
    LogCapture()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("keldrix.platform.async.debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // Puts back whatever handler was installed before and drops the filter rule.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList lines() { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Each kept line starts with its numeric QtMsgType, which lets the test compare the log
        // level along with the text.
        if (QLatin1String(context.category) == QLatin1String("keldrix.platform.async"))
            s_lines.append(QString::number(int(type)) + QLatin1Char(' ') + message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

QCoro::Task<int> valueAfter(Duration delay, int value)
{
    co_await Clock::shared().sleep(delay);
    co_return value;
}

QCoro::Task<int> failAfter(Duration delay)
{
    co_await Clock::shared().sleep(delay);
    throw std::runtime_error("the peer hung up");
}

} // namespace

TEST(DetachTest, ResultReachesALiveGuardAndIsDroppedWhenTheGuardIsGone)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    struct Case {
        bool guardDiesFirst;
        std::optional<int> delivered;
    };
    // With the guard alive, 7 is delivered; with the guard reset before the sleep ends, the task
    // still completes but nothing is delivered.
    for (const Case &c : { Case { false, 7 }, Case { true, std::nullopt } }) {
        auto guard = std::make_unique<QObject>();
        std::optional<int> delivered;
        detach(guard.get(), valueAfter(1s, 7), [&](int value) { delivered = value; });
        EXPECT_EQ(clock.sleepers(), 1) << "the task runs at once, up to its first await";
        if (c.guardDiesFirst)
            guard.reset();
        clock.advance(1s);
        EXPECT_EQ(delivered, c.delivered);
    }
}

TEST(DetachTest, EscapingExceptionIsLoggedAndCancellationOnlyAtDebugLevel)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    LogCapture capture;
    QObject guard;
    bool continued = false;
    detach(
        &guard, failAfter(1s), [&](int) { continued = true; }, "price refresh");
    const CancelToken token = CancelToken::make();
    // The token is cancelled before any time passes, so the cancellation line comes first at debug
    // level, then the failure at warning level with the task name and the exception text.
    detach(&guard, Clock::shared().sleep(5s, token), "banner hide");
    token.cancel();
    clock.advance(1s);

    // A task that throws never reaches its continuation.
    EXPECT_FALSE(continued);
    EXPECT_EQ(capture.lines(),
        (QStringList { QString::number(QtDebugMsg) + QStringLiteral(" banner hide: cancelled"),
            QString::number(QtWarningMsg) + QStringLiteral(" price refresh failed: the peer hung up") }));
}

TEST(DetachTest, TaskThatEndsBeforeAnyAwaitStillDelivers)
{
    QObject guard;
    int delivered = 0;
    // A task that finishes without suspending delivers its result inside detach() itself, checked
    // right after with no event loop run.
    detach(
        &guard, []() -> QCoro::Task<int> { co_return 3; }(), [&](int value) { delivered = value; });
    EXPECT_EQ(delivered, 3);
}

TEST(DetachTest, RunningTasksAreListedByNameUntilTheyEnd)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    const QStringList before = runningDetachedTasks();
    QObject guard;
    detach(&guard, valueAfter(1s, 1), "first");
    detach(&guard, valueAfter(3s, 2), "second");
    detach(&guard, valueAfter(2s, 3), "third");
    // Names are listed in start order after whatever was already running.
    EXPECT_EQ(runningDetachedTasks(), before + QStringList({ "first", "second", "third" }));
    // They end out of the order they started in: the middle one last.
    clock.advance(2s);
    // At 2s the 1s and 2s tasks have ended, leaving only the 3s one.
    EXPECT_EQ(runningDetachedTasks(), before + QStringList({ "second" }));
    clock.advance(1s);
    EXPECT_EQ(runningDetachedTasks(), before);
}
