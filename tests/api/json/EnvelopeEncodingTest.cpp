#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/EmptyModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/envelope/SearchModel.h"
#include "api/envelope/StatusModel.h"
#include "api/envelope/TokenModel.h"
#include "api/json/JsonWriter.h"

#include <gtest/gtest.h>

using namespace kx;

namespace {

// Required members always written, optional ones only when present, keys in table order.
TEST(EnvelopeEncoding, WritesTheWireKeysInOrder)
{
    PageBodyModel<CodeMessageModel> page;
    page.status = true;
    page.data = { { "C1", "첫째" } };
    page.pagination = { 21, 3 };
    SearchModel search;
    search.keyword = "공지";
    search.page = 2;
    const std::pair<JsonValue, const char *> cases[] = {
        { toJson(BodyModel<CodeMessageModel> { false, { "E1", "실패" } }),
            R"({"status":false,"data":{"code":"E1","message":"실패"}})" },
        { toJson(page),
            R"({"status":true,"data":[{"code":"C1","message":"첫째"}],"pagination":{"totalElements":21,"totalPages":3}})" },
        { toJson(StatusModel { true }), R"({"status":true})" },
        { toJson(EmptyModel {}), "{}" },
        { toJson(search), R"({"keyword":"공지","page":2})" },
        { toJson(SearchModel {}), "{}" },
        { toJson(TokenModel { "A", std::nullopt }), R"({"Authorization":"A"})" },
        { toJson(TokenModel { "A", "R" }), R"({"Authorization":"A","QOVA-RT":"R"})" },
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(JsonWriter::toString(value), expected);
}

TEST(EnvelopeEncoding, TokenAndSearchReadBackPlainly)
{
    auto token = JsonDecoder::decodeBody<TokenModel>(R"({"Authorization":"A","QOVA-RT":null})");
    EXPECT_EQ(token.accessToken, "A");
    EXPECT_EQ(token.refreshToken, std::nullopt);
    auto search = JsonDecoder::decodeBody<SearchModel>(R"({"page":3,"sort":"regDate,desc"})");
    EXPECT_EQ(search.page, 3);
    EXPECT_EQ(search.sort, "regDate,desc");
    EXPECT_THROW(JsonDecoder::decodeBody<SearchModel>(R"({"page":"3"})"), JsonDecodingError);
}

} // namespace
