/*
 * Tests header lookup on a response. value matches names without regard to case but prefers an
 * exact spelling, and firstValue tries several names in turn. singleValue refuses a token header
 * that carries two different values, throwing an APIClientError with the decoding case.
 */
#include "api/client/ResponseHeaders.h"

#include "api/base/APIClientError.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

TEST(ResponseHeaders, LooksUpWithoutRegardToCasePreferringTheExactSpelling)
{
    // Two spellings of Authorization. "Authorization" matches its exact spelling; "AUTHORIZATION"
    // has no exact match, so it gets the first field that matches without regard to case, "lower".
    ResponseHeaders headers({ { "authorization", "lower" }, { "QOVA-RT", "R" }, { "Authorization", "exact" } });
    EXPECT_EQ(headers.value("Authorization"), "exact");
    EXPECT_EQ(headers.value("AUTHORIZATION"), "lower");
    EXPECT_EQ(headers.firstValue({ "QOVA-RT", "qova-rt" }), "R");
    // "X-Missing" is absent, so the next name is tried.
    EXPECT_EQ(headers.firstValue({ "X-Missing", "qova-rt" }), "R");
    EXPECT_EQ(headers.value("X-Platform"), std::nullopt);

    // HTTP/2 delivers every name in lower case.
    ResponseHeaders http2({ { "authorization", "A" }, { "qova-rt", "R" } });
    EXPECT_EQ(http2.firstValue({ "Authorization", "authorization" }), "A");
    EXPECT_EQ(http2.firstValue({ "QOVA-RT", "qova-rt" }), "R");
}

using Fields = QList<ResponseHeaders::Field>;

TEST(ResponseHeaders, TokenHeaderGivenTwiceWithDifferentValuesIsRefused)
{
    const struct {
        const char *name;
        ResponseHeaders headers;
        std::optional<QString> value; // nullopt: refused
    } cases[] = {
        { "one field", ResponseHeaders(Fields { { "Authorization", "Bearer A7" } }), "Bearer A7" },
        { "joined by the transport", ResponseHeaders(Fields { { "Authorization", "A7, A8" } }), std::nullopt },
        { "two fields", ResponseHeaders(Fields { { "Authorization", "A7" }, { "Authorization", "A8" } }),
            std::nullopt },
        { "the same value twice", ResponseHeaders(Fields { { "Authorization", "A7, A7" } }), "A7" },
        { "spellings keep their order",
            ResponseHeaders(Fields { { "authorization", "A8" }, { "Authorization", "A7" } }), "A7" },
        { "another spelling, twice", ResponseHeaders(Fields { { "AUTHORIZATION", "A7" }, { "AuthoriZation", "A8" } }),
            std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted value with an expected refusal fails the check on the next line. A throw
        // fails unless a refusal was expected, and it must then carry the decoding case.
        try {
            EXPECT_EQ(c.headers.singleValue({ "Authorization", "authorization" }), c.value);
            EXPECT_TRUE(c.value.has_value()) << "accepted";
        } catch (const APIClientError &error) {
            EXPECT_FALSE(c.value.has_value()) << "refused";
            EXPECT_EQ(error.errorCase(), APIClientError::Case::decoding);
        }
    }
}

} // namespace
