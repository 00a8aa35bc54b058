/*
 * Tests the VPNStartStep state machine. A table drives nextStep from each start state with a given
 * outcome, then checks the state and failure kind it lands on. Separate tests follow the reset
 * counter, the clearing of failurMessage and the raw names of VPNStartFailState.
 */
#include "vpn/connect/VPNStartStep.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// One row of the table: the state set before the call, the outcome passed to nextStep, and the
// state and failure kind expected afterwards.
struct TransitionCase {
    const char *name;
    VPNStartState from;
    bool success;
    VPNStartState to;
    VPNStartFailState failur;
};

class VPNStartStepTransition : public ::testing::TestWithParam<TransitionCase> { };

TEST_P(VPNStartStepTransition, movesAsTheOutcomeSays)
{
    const auto &c = GetParam();
    VPNStartStep step;
    step.current = c.from;
    // Every row must hold with countFailur already at 7, not only on a fresh step.
    step.countFailur = 7;
    step.nextStep(c.success);
    EXPECT_EQ(step.current, c.to);
    EXPECT_EQ(step.failur, c.failur);
}

// The lambda names each instance after its row, as in
// Table/VPNStartStepTransition.movesAsTheOutcomeSays/connectOk, so the report names the row that
// failed.
INSTANTIATE_TEST_SUITE_P(Table, VPNStartStepTransition,
    ::testing::Values(TransitionCase { "noneOnFailure", VPNStartState::none, false, VPNStartState::terminate,
                          VPNStartFailState::none },
        TransitionCase { "terminateOk", VPNStartState::terminate, true, VPNStartState::info, VPNStartFailState::none },
        TransitionCase {
            "terminateFails", VPNStartState::terminate, false, VPNStartState::fail, VPNStartFailState::failTerminate },
        TransitionCase { "infoFails", VPNStartState::info, false, VPNStartState::fail, VPNStartFailState::failInfo },
        TransitionCase {
            "loadAlwaysConnects", VPNStartState::load, false, VPNStartState::connect, VPNStartFailState::none },
        TransitionCase { "connectOk", VPNStartState::connect, true, VPNStartState::done, VPNStartFailState::none },
        TransitionCase { "connectFails", VPNStartState::connect, false, VPNStartState::reset, VPNStartFailState::none },
        TransitionCase { "doneStays", VPNStartState::done, false, VPNStartState::done, VPNStartFailState::none }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VPNStartStep, fifthResetFailsAndCountsAgainFromZero)
{
    VPNStartStep step;
    // Four resets in a row each send the step back to none; the pass number is streamed so that a
    // failure shows which pass it was.
    for (int pass = 1; pass <= 4; ++pass) {
        step.current = VPNStartState::reset;
        step.nextStep(false);
        EXPECT_EQ(step.current, VPNStartState::none) << pass;
    }
    // The fifth reset, here given success true, still ends in fail with failReset, and countReset
    // is back at 0; a further call leaves fail in place.
    step.current = VPNStartState::reset;
    step.nextStep(true);
    EXPECT_EQ(step.current, VPNStartState::fail);
    EXPECT_EQ(step.failur, VPNStartFailState::failReset);
    EXPECT_EQ(step.countReset, 0);
    step.nextStep(true);
    EXPECT_EQ(step.current, VPNStartState::fail);
}

TEST(VPNStartStep, failurMessageIsEmptiedOnlyByANewPass)
{
    VPNStartStep step;
    step.current = VPNStartState::terminate;
    // A failed step keeps the message; stepping from none with a new pass empties it.
    step.failurMessage = QStringLiteral("E01denied");
    step.nextStep(false);
    EXPECT_EQ(step.failurMessage, QStringLiteral("E01denied"));
    step.current = VPNStartState::none;
    step.nextStep(true);
    EXPECT_TRUE(step.failurMessage.isEmpty());
}

TEST(VPNStartFailState, rawValuesRoundTripExactly)
{
    EXPECT_EQ(VPNStartFailState::fromRawValue(QStringLiteral("failReset")), VPNStartFailState::failReset);
    // The lookup is case-sensitive, so a capitalised name gives no value.
    EXPECT_FALSE(VPNStartFailState::fromRawValue(QStringLiteral("FailReset")).has_value());
    EXPECT_EQ(VPNStartFailState(VPNStartFailState::failInfo).rawValue(), QStringLiteral("failInfo"));
}

} // namespace
