/*
 * Tests Expected<T, E>, which counts as a success when built from a value and as a failure when
 * built from Unexpected. Reading the side it does not hold throws BadExpectedAccess, and move-only
 * payloads are moved out through rvalue accessors. attempt() wraps a task so that anything it
 * throws comes back as the exception_ptr in the error instead of being rethrown.
 */
#include "platform/async/Expected.h"

#include "platform/async/Attempt.h"
#include "tests/support/RunTask.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kx;

TEST(ExpectedTest, ReadingTheAlternativeNotHeldThrowsInsteadOfReadingGarbage)
{
    // Value and error of one type: only how it was built tells a failure from a value.
    const Expected<QString, QString> success(QStringLiteral("https://adm.example.com"));
    const Expected<QString, QString> failure(Unexpected(QStringLiteral("not https")));
    const Expected<void, QString> done;
    const Expected<void, QString> refused(Unexpected(QStringLiteral("refused")));

    EXPECT_TRUE(success);
    EXPECT_EQ(success.value(), QStringLiteral("https://adm.example.com"));
    // error() on a success throws even though value and error share one type.
    EXPECT_THROW((void)success.error(), BadExpectedAccess);

    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.error(), QStringLiteral("not https"));
    EXPECT_THROW((void)failure.value(), BadExpectedAccess);
    // valueOr gives the fallback on a failure without throwing.
    EXPECT_EQ(failure.valueOr(QString()), QString());

    // A default-built Expected<void, E> counts as a success; value() returns nothing but still
    // checks the state.
    EXPECT_NO_THROW(done.value());
    EXPECT_THROW((void)done.error(), BadExpectedAccess);
    EXPECT_THROW(refused.value(), BadExpectedAccess);
    EXPECT_EQ(refused.error(), QStringLiteral("refused"));
}

TEST(ExpectedTest, MoveOnlyValuesAndErrorsMoveOutWhole)
{
    Expected<std::unique_ptr<int>, std::unique_ptr<int>> success(std::make_unique<int>(7));
    // Moving the Expected keeps it a success and carries the pointer over.
    Expected<std::unique_ptr<int>, std::unique_ptr<int>> moved(std::move(success));
    ASSERT_TRUE(moved);
    // Calling value() on an rvalue moves the unique_ptr out of the Expected.
    const std::unique_ptr<int> value = std::move(moved).value();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);

    Expected<std::unique_ptr<int>, std::unique_ptr<int>> failure(Unexpected(std::make_unique<int>(9)));
    const std::unique_ptr<int> error = std::move(failure).error();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, 9);
}

TEST(ExpectedTest, AttemptHandsBackWhatTheTaskThrewAndNeverRethrows)
{
    auto answer = []() -> QCoro::Task<int> { co_return 4; };
    auto fails = []() -> QCoro::Task<int> {
        throw std::runtime_error("gone");
        // Because of the co_return the lambda is a coroutine, so the throw happens when the task
        // runs and attempt() can catch it.
        co_return 0;
    };
    auto thrownNonStandard = []() -> QCoro::Task<void> {
        throw 42;
        co_return;
    };

    const auto good = kxtest::runTask(attempt(answer()));
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value(), 4);

    const auto bad = kxtest::runTask(attempt(fails()));
    ASSERT_FALSE(bad);
    // The error holds an exception_ptr, and rethrowing it restores the original exception type.
    EXPECT_THROW(std::rethrow_exception(bad.error()), std::runtime_error);

    const auto odd = kxtest::runTask(attempt(thrownNonStandard()));
    ASSERT_FALSE(odd);
    // Even a thrown int, which is no std::exception, is kept whole.
    EXPECT_THROW(std::rethrow_exception(odd.error()), int);
}
