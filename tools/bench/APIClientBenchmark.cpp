// What the web-API client costs over doing the same work by hand. Both sides fetch one
// page of the service list from the fake web API over loopback HTTPS and decode it into
// PageBodyModel<ServiceModel>:
//   bare:   a QNetworkRequest built per call, QNetworkAccessManager, JsonReader + JsonDecoder;
//   client: the list endpoint built per call, APIClient::request.
// The server is a separate process, so its work is not counted. CPU time is the whole
// client process's (getrusage: Qt does HTTP on a thread of its own), taken over
// alternating rounds of each side. Also printed: the decode time of a 10-row page.
// The last line is "CPU ratio R", client CPU per call over bare CPU per call.
//
//   build/tools/bench/APIClientBenchmark [calls-per-round] [rounds]

#include "api/client/APIClient.h"
#include "api/client/TokenStorage.h"
#include "api/client/URLSession.h"
#include "api/endpoints/service/VPNListEndpoint.h"
#include "api/envelope/PageBodyModel.h"
#include "api/json/JsonDecoder.h"
#include "api/models/service/ServiceModel.h"
#include "tests/fakeapi/FakeWebApi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace kx;

namespace {

QByteArray servicePage()
{
    QByteArray rows;
    for (int i = 0; i < 10; ++i) {
        if (i)
            rows += ',';
        rows += QStringLiteral(R"({"no":%1,"subId":"KX-%1-0042","srvType":"%2","pubIp":"203.0.113.%1",)"
                               R"("endDate":"2027-01-%3 23:59:59","payType":"billing","connectType":"disconnected",)"
                               R"("serviceEndedYn":"N","regDate":"2026-01-%3 10:00:00","hasUnpaidOrder":false})")
                    .arg(i + 1)
                    .arg(i % 2 ? "dynamic" : "static")
                    .arg(10 + i)
                    .toUtf8();
    }
    return R"({"status":true,"data":[)" + rows + R"(],"pagination":{"totalElements":10,"totalPages":1}})";
}

class NoTokens : public TokenStorage {
public:
    void saveRefreshToken(std::optional<QString>) override { }
    void saveAccessToken(std::optional<QString>) override { }
    std::optional<QString> getRefreshToken() override { return std::nullopt; }
    std::optional<QString> getAccessToken() override { return std::nullopt; }
};

/// User plus system CPU time of the whole process, every thread included.
std::chrono::microseconds processCPU()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval &t) { return std::int64_t(t.tv_sec) * 1'000'000 + t.tv_usec; };
    return std::chrono::microseconds(micros(usage.ru_utime) + micros(usage.ru_stime));
}

template <typename T> T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto running = wrapper();
    if (!result && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

struct Sides {
    URLSession &session;
    APIClient &client;
    QUrl base;

    std::size_t bare() const
    {
        // What a hand-written call does: its request, its transfer, its decoding.
        QUrl url = base;
        url.setPath(QStringLiteral("/api/v2/app/service"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("size"), QStringLiteral("10"));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setSslConfiguration(session.sslConfiguration());
        request.setTransferTimeout(3000);
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "bench-access");
        QNetworkReply *reply = session.manager().get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            throw std::runtime_error("bare call failed");
        return JsonDecoder::decodeBody<PageBodyModel<ServiceModel>>(body).data.size();
    }

    std::size_t viaClient() const
    {
        const VPNListEndpoint endpoint(base, TokenModel { QStringLiteral("bench-access"), std::nullopt },
            ServiceDataModel({}, 1, 10), APIVersion::v2);
        return runToEnd(client.request<PageBodyModel<ServiceModel>>(endpoint)).value.data.size();
    }
};

double decodeMicros(const QByteArray &body)
{
    constexpr int runs = 20000;
    std::size_t rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        rows += JsonDecoder::decodeBody<PageBodyModel<ServiceModel>>(body).data.size();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (rows != std::size_t(runs) * 10)
        std::abort();
    return std::chrono::duration<double, std::micro>(elapsed).count() / runs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int callsPerRound = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;

    kxtest::FakeWebApi api;
    api.start();
    const QByteArray page = servicePage();
    api.setRoutes({ kxtest::Route::on("GET", "/api/v2/app/service").reply(200, page) });

    URLSession session(api.sslConfiguration());
    NoTokens tokens;
    auto client = std::make_shared<APIClient>(session, tokens, false);
    const Sides sides { session, *client, api.baseURL() };

    // Warm up both paths (TLS session, connection pool, allocations).
    for (int i = 0; i < 50; ++i) {
        if (sides.bare() != 10 || sides.viaClient() != 10)
            return 1;
    }

    std::chrono::microseconds bareCPU {}, clientCPU {};
    std::chrono::steady_clock::duration bareWall {}, clientWall {};
    for (int round = 0; round < rounds; ++round) {
        for (bool clientSide : { round % 2 == 0, round % 2 != 0 }) {
            const auto cpuStart = processCPU();
            const auto wallStart = std::chrono::steady_clock::now();
            for (int i = 0; i < callsPerRound; ++i)
                clientSide ? sides.viaClient() : sides.bare();
            const auto cpu = processCPU() - cpuStart;
            const auto wall = std::chrono::steady_clock::now() - wallStart;
            (clientSide ? clientCPU : bareCPU) += cpu;
            (clientSide ? clientWall : bareWall) += wall;
        }
        api.clearLog(); // the server's log would otherwise grow with every call
    }

    const double calls = double(callsPerRound) * rounds;
    const auto perCall
        = [calls](auto duration) { return std::chrono::duration<double, std::micro>(duration).count() / calls; };
    std::printf("calls per side: %.0f (%d rounds of %d, alternating)\n", calls, rounds, callsPerRound);
    std::printf("bare   (QNetworkAccessManager + decode): %8.1f us CPU per call, %8.1f us wall\n", perCall(bareCPU),
        perCall(bareWall));
    std::printf("client (APIClient::request):             %8.1f us CPU per call, %8.1f us wall\n", perCall(clientCPU),
        perCall(clientWall));
    std::printf("decode of a 10-row ServiceModel page:    %8.2f us\n", decodeMicros(page));
    std::printf("CPU ratio %.3f\n", perCall(clientCPU) / perCall(bareCPU));
    return 0;
}
