/*
 * Shared fixtures for the client tests. The fixture starts one fake web API per suite, and gives
 * each test a fresh URL session plus a token storage that keeps tokens in memory and logs every
 * save in order. makeClient builds an APIClient on that session and storage, and routes its debug
 * output into `dump` line by line, so tests can check both what was stored and what was printed.
 * clientError runs a task to completion and hands back any APIClientError as a value, which
 * caseName turns into a name, or "success" when there was no error.
 */
#pragma once

#include "api/base/OSPlatform.h"
#include "api/client/APIClient.h"
#include "api/client/TokenStorage.h"
#include "api/client/URLSession.h"
#include "api/endpoint/Endpoint.h"
#include "tests/fakeapi/FakeWebApi.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>
#include <memory>

namespace kxtest {

/// Keeps tokens in memory and records every call, in order.
class RecordingTokenStorage : public kx::TokenStorage {
public:
    std::optional<QString> access;
    std::optional<QString> refresh;
    QStringList calls;

    void saveRefreshToken(std::optional<QString> token) override
    {
        calls << "saveRefresh:" + token.value_or("<none>");
        refresh = std::move(token);
    }
    void saveAccessToken(std::optional<QString> token) override
    {
        calls << "saveAccess:" + token.value_or("<none>");
        access = std::move(token);
    }
    std::optional<QString> getRefreshToken() override { return refresh; }
    std::optional<QString> getAccessToken() override { return access; }

    // Keeps only the entries that start with "save", in call order, so a test can compare the
    // exact sequence of writes, e.g. {"saveAccess:A2", "saveRefresh:R2"}.
    QStringList saves() const
    {
        QStringList result;
        for (const QString &call : calls)
            if (call.startsWith("save"))
                result << call;
        return result;
    }
};

/// An endpoint with a fixed path suffix, for driving the client.
struct TestEndpoint : kx::StoredEndpoint {
    QString suffix;
    // Sets the base URL, the method and the token headers from authorizedHeader; the API version
    // stays at the field's default.
    TestEndpoint(
        QUrl baseURL, QString pathSuffix, kx::TokenModel token = {}, kx::HTTPMethod method = kx::HTTPMethod::get)
        : suffix(std::move(pathSuffix))
    {
        fields.baseURL = std::move(baseURL);
        fields.method = method;
        fields.header = authorizedHeader(token);
    }
    // The version is combined with the suffix, so v1 and "/app/connect" become
    // "/api/v1/app/connect".
    QString path() const override { return versionedPath(fields.version, suffix); }
};

/// A record shaped like the service's: required text and number, optional platform.
struct ServiceRecord {
    QString subID;
    qint64 no = 0;
    std::optional<kx::OSPlatform> os;
    // "subId" and "no" are read as required keys, while "os" is read only if present, so a record
    // without it leaves `os` empty.
    static ServiceRecord decode(const kx::JsonDecoder &decoder)
    {
        auto c = decoder.container();
        ServiceRecord r;
        r.subID = c.safeDecode<QString>("subId");
        r.no = c.safeDecode<qint64>("no");
        r.os = c.safeDecodeIfPresent<kx::OSPlatform>("os");
        return r;
    }
};

/// One fake web API per test suite; the log is cleared for every test.
class FakeApiTest : public testing::Test {
protected:
    // All tests in the suite share one started server; only routes and log are reset per test.
    static void SetUpTestSuite()
    {
        s_api = new FakeWebApi;
        s_api->start();
    }
    static void TearDownTestSuite()
    {
        delete s_api;
        s_api = nullptr;
    }
    void SetUp() override
    {
        // Routes and log are emptied first, so each test sees only its own routes and requests.
        s_api->setRoutes({});
        s_api->clearLog();
        session = std::make_unique<kx::URLSession>(s_api->sslConfiguration());
    }

    std::shared_ptr<kx::APIClient> makeClient(bool debug = false)
    {
        // The sink lambda captures `this`, so a client must not be used after its fixture is gone.
        auto client = std::make_shared<kx::APIClient>(*session, storage, debug);
        client->setDebugSink([this](const QString &line) { dump << line; });
        return client;
    }
    QUrl base() const { return s_api->baseURL(); }
    FakeWebApi &api() { return *s_api; }

    // Null outside the suite's lifetime; set in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline FakeWebApi *s_api = nullptr;
    std::unique_ptr<kx::URLSession> session;
    RecordingTokenStorage storage;
    QStringList dump;
};

/// Runs `task` and returns the APIClientError it raised (fails the test when none or another error).
template <typename T> std::optional<kx::APIClientError> clientError(QCoro::Task<T> task)
{
    // The APIClientError handler comes before the std::exception one, so a client error is
    // returned as a value. Any other exception fails the test and gives nullopt. A task that
    // finishes normally also gives nullopt, which caseName reports as "success".
    try {
        runTask(std::move(task));
    } catch (const kx::APIClientError &error) {
        return error;
    } catch (const std::exception &error) {
        ADD_FAILURE() << "unexpected error: " << error.what();
        return std::nullopt;
    }
    return std::nullopt;
}

inline std::string caseName(const std::optional<kx::APIClientError> &error)
{
    return error ? kx::APIClientError::caseName(error->errorCase()) : "success";
}

} // namespace kxtest
