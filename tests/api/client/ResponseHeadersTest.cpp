#include "api/client/ResponseHeaders.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(ResponseHeaders, LooksUpWithoutRegardToCasePreferringTheExactSpelling)
{
    ResponseHeaders headers({ { "authorization", "lower" }, { "QOVA-RT", "R" }, { "Authorization", "exact" } });
    EXPECT_EQ(headers.value("Authorization"), "exact");
    EXPECT_EQ(headers.value("AUTHORIZATION"), "lower");
    EXPECT_EQ(headers.firstValue({ "QOVA-RT", "qova-rt" }), "R");
    EXPECT_EQ(headers.firstValue({ "X-Missing", "qova-rt" }), "R");
    EXPECT_EQ(headers.value("X-Platform"), std::nullopt);

    // HTTP/2 delivers every name in lower case.
    ResponseHeaders http2({ { "authorization", "A" }, { "qova-rt", "R" } });
    EXPECT_EQ(http2.firstValue({ "Authorization", "authorization" }), "A");
    EXPECT_EQ(http2.firstValue({ "QOVA-RT", "qova-rt" }), "R");
}

} // namespace
