/*
 * Checks the connection step machine. nextStep(success) moves the current step by a fixed table,
 * and a failure records which step failed. Failed connects count up until the fifth one sends the
 * machine to reset, and fail and done ignore outcomes, while beginRun and stop start and end a
 * run. Raw value names must match exactly and round-trip for every case.
 */
#include "tunnel/step/OpenVPNConnectStep.h"

#include <gtest/gtest.h>

using namespace kx;
using S = OpenVPNConnectState;
using F = OpenVPNConnectFailState;

namespace {

// Holds everything observable except countFailur, which the tests check on its own.
struct Snapshot {
    S::Value current;
    F::Value failur;
    QString message;
    std::int64_t countConnect;
    std::int64_t countReset;
};

Snapshot snapshot(const OpenVPNConnectStep &step)
{
    return { step.getCurrent(), step.getFailur(), step.failurMessage(), step.countConnect(), step.countReset() };
}

void expectSnapshot(const OpenVPNConnectStep &step, const Snapshot &expected, const char *what)
{
    const Snapshot got = snapshot(step);
    EXPECT_EQ(got.current, expected.current) << what;
    EXPECT_EQ(got.failur, expected.failur) << what;
    EXPECT_EQ(got.message, expected.message) << what;
    EXPECT_EQ(got.countConnect, expected.countConnect) << what;
    EXPECT_EQ(got.countReset, expected.countReset) << what;
}

} // namespace

TEST(OpenVPNConnectStepTest, FreshMachineWaitsAtService)
{
    OpenVPNConnectStep step;
    expectSnapshot(step, { S::service, F::none, "", 0, 0 }, "fresh");
    EXPECT_EQ(step.countFailur(), 0);
}

TEST(OpenVPNConnectStepTest, EachStepMovesByItsOutcome)
{
    struct Case {
        S::Value from;
        bool success;
        S::Value to;
        F::Value failur;
        // In this table only a successful restart or service clears the message; every other move
        // keeps it.
        bool messageCleared;
    } cases[] = {
        { S::restart, true, S::service, F::none, true },
        { S::restart, false, S::fail, F::failRestart, false },
        { S::service, true, S::terminate, F::none, true },
        { S::service, false, S::fail, F::failService, false },
        { S::terminate, true, S::info, F::none, false },
        { S::terminate, false, S::fail, F::failTerminate, false },
        { S::info, true, S::connect, F::none, false },
        { S::info, false, S::fail, F::failInfo, false },
        { S::connect, true, S::done, F::none, false },
    };
    for (const Case &c : cases) {
        OpenVPNConnectStep step;
        step.setCurrent(c.from);
        // Non-default failure, message and counters set before each move show what nextStep
        // resets: countFailur always goes to 0, countConnect stays at 2, and the failure becomes
        // none on success.
        step.setFailur(F::failInfo);
        step.errorMessage("x");
        step.setCountFailur(3);
        step.setCountConnect(2);
        step.nextStep(c.success);
        // Builds a label such as "info failed" for any failure output.
        const std::string what = S(c.from).rawValue().toStdString() + (c.success ? " ok" : " failed");
        expectSnapshot(step, { c.to, c.failur, c.messageCleared ? "" : "x", 2, 0 }, what.c_str());
        EXPECT_EQ(step.countFailur(), 0) << what;
    }
}

// Trace: beginRun starts at restart, and two successes reach terminate. Each cycle then passes
// through info to connect. Failures one to four stay at connect and count 1 to 4. The fifth moves
// to reset with the count back at 0, and the next outcome returns to terminate with countReset one
// higher. Twelve cycles show there is no cap.
TEST(OpenVPNConnectStepTest, FiveFailedStartsResetAndResetsAreUnlimited)
{
    OpenVPNConnectStep step;
    step.beginRun();
    step.nextStep(true); // restart
    step.nextStep(true); // service
    for (std::int64_t cycle = 0; cycle < 12; ++cycle) {
        ASSERT_EQ(step.getCurrent(), S::terminate);
        EXPECT_EQ(step.countReset(), cycle);
        step.nextStep(true); // terminate
        step.nextStep(true); // info
        for (std::int64_t attempt = 1; attempt <= 4; ++attempt) {
            step.nextStep(false);
            ASSERT_EQ(step.getCurrent(), S::connect) << "attempt " << attempt;
            EXPECT_EQ(step.countConnect(), attempt);
        }
        step.nextStep(false); // the fifth failed start
        ASSERT_EQ(step.getCurrent(), S::reset);
        EXPECT_EQ(step.countConnect(), 0);
        EXPECT_EQ(step.getFailur(), F::none);
        // Alternating true and false shows that the step after reset does not depend on the
        // outcome.
        step.nextStep(cycle % 2 == 0); // the outcome of the pause is not looked at
    }
    EXPECT_EQ(step.countReset(), 12);
}

// Failed starts still count, and a success moves to done keeping the count of 2.
TEST(OpenVPNConnectStepTest, StartSucceedingLeavesTheAttemptCount)
{
    OpenVPNConnectStep step;
    step.setCurrent(S::connect);
    step.nextStep(false);
    step.nextStep(false);
    step.nextStep(true);
    EXPECT_EQ(step.getCurrent(), S::done);
    EXPECT_EQ(step.countConnect(), 2);
}

// Both outcomes leave every field as set, countFailur included.
TEST(OpenVPNConnectStepTest, FailAndDoneAreNeverLeftByOutcomes)
{
    for (S::Value end : { S::fail, S::done }) {
        OpenVPNConnectStep step;
        step.setCurrent(end);
        step.setFailur(F::failTerminate);
        step.errorMessage("E1Refused");
        step.setCountConnect(3);
        step.setCountReset(2);
        step.setCountFailur(1);
        step.nextStep(true);
        step.nextStep(false);
        expectSnapshot(step, { end, F::failTerminate, "E1Refused", 3, 2 }, S(end).rawValue().toUtf8());
        EXPECT_EQ(step.countFailur(), 1);
    }
}

// A failed terminate keeps its message, and stop moves fail to done keeping the failure and the
// message. beginRun then goes to restart, zeroes countConnect and countReset and clears the
// failure, yet the message lasts until the restart succeeds.
TEST(OpenVPNConnectStepTest, RefusedTerminateKeepsItsMessageUntilTheNextRun)
{
    OpenVPNConnectStep step;
    step.setCurrent(S::terminate);
    step.errorMessage("x");
    step.nextStep(false);
    expectSnapshot(step, { S::fail, F::failTerminate, "x", 0, 0 }, "refused");
    step.stop();
    expectSnapshot(step, { S::done, F::failTerminate, "x", 0, 0 }, "stopped");

    step.setCountReset(5);
    step.setCountConnect(3);
    step.beginRun();
    expectSnapshot(step, { S::restart, F::none, "x", 0, 0 }, "new run");
    step.nextStep(true);
    expectSnapshot(step, { S::service, F::none, "", 0, 0 }, "restart ok");
}

// Matching is case-sensitive with no trimming, and every case's rawValue parses back to the same
// case.
TEST(OpenVPNConnectStepTest, RawValuesAreExact)
{
    EXPECT_EQ(OpenVPNConnectFailState::fromRawValue("failRestart"), F(F::failRestart));
    EXPECT_EQ(OpenVPNConnectState::fromRawValue("service"), S(S::service));
    for (const char *raw : { "FailRestart", "Service", "", "service " }) {
        EXPECT_FALSE(OpenVPNConnectState::fromRawValue(raw).has_value()) << raw;
        EXPECT_FALSE(OpenVPNConnectFailState::fromRawValue(raw).has_value()) << raw;
    }
    for (S::Value value : S::allCases())
        EXPECT_EQ(OpenVPNConnectState::fromRawValue(S(value).rawValue()), S(value));
    for (F::Value value : F::allCases())
        EXPECT_EQ(OpenVPNConnectFailState::fromRawValue(F(value).rawValue()), F(value));
}
