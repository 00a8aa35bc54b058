#pragma once

#include "api/client/URLSession.h"
#include "tests/fakeapi/FakeWebApi.h"

#include <gtest/gtest.h>
#include <memory>

namespace kxtest {

/// A test suite that shares one fake web API and one session among its tests;
/// every test starts with an empty request log.
class FakeApiSuite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_api = std::make_unique<FakeWebApi>();
        s_api->start();
        s_session = std::make_unique<kx::URLSession>(s_api->sslConfiguration());
    }
    static void TearDownTestSuite()
    {
        s_session.reset();
        s_api.reset();
    }
    void SetUp() override { s_api->clearLog(); }

    static inline std::unique_ptr<FakeWebApi> s_api;
    static inline std::unique_ptr<kx::URLSession> s_session;
};

} // namespace kxtest
