// Cost of one web-API call through APIClient over loopback HTTPS, as a ratio to
// a bare QNetworkAccessManager request to the same fake server, and the decode
// time of a 10-row service-list page.
//
//   build/bench/APIClientBenchmark [--benchmark_min_time=2]

#include "api/base/RawValue.h"
#include "api/client/APIClient.h"
#include "api/client/TokenStorage.h"
#include "api/client/URLSession.h"
#include "api/envelope/PageBodyModel.h"
#include "tests/fakeapi/FakeWebApi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace kx;

namespace {

// Stand-in shaped like the service list's record: wire keys, optional texts
// with fallbacks, raw-value enumerations and a "Y"/"N" flag.
enum class ServiceKind { staticVPN, dynamicVPN };
enum class ConnectKind { connected, disconnected };
} // namespace

// These specializations sit outside the anonymous namespace because an explicit specialization of
// kx::RawValues must be declared in the template's own namespace.
template <> struct kx::RawValues<ServiceKind> {
    static constexpr std::pair<ServiceKind, std::string_view> table[]
        = { { ServiceKind::staticVPN, "static" }, { ServiceKind::dynamicVPN, "dynamic" } };
};
template <> struct kx::RawValues<ConnectKind> {
    static constexpr std::pair<ConnectKind, std::string_view> table[]
        = { { ConnectKind::connected, "connected" }, { ConnectKind::disconnected, "disconnected" } };
};

namespace {

struct ServiceRow {
    qint64 no = 0;
    QString subID;
    std::optional<ServiceKind> serviceType;
    QString publicIP;
    QString endDate;
    QString payType;
    ConnectKind connectType = ConnectKind::disconnected;
    bool isEndService = false;
    QString registDate;
    bool hasUnpaidOrder = false;

    // Only no and subId go through safeDecode; every other field goes through safeDecodeIfPresent
    // with a fallback, so a row lacking any of those keys still decodes.
    static ServiceRow decode(const JsonDecoder &decoder)
    {
        auto c = decoder.container();
        ServiceRow r;
        r.no = c.safeDecode<qint64>("no");
        r.subID = c.safeDecode<QString>("subId");
        r.serviceType = fromRawValue<ServiceKind>(c.safeDecodeIfPresent<std::string>("srvType").value_or(""));
        r.publicIP = c.safeDecodeIfPresent<QString>("pubIp").value_or(QString());
        r.endDate = c.safeDecodeIfPresent<QString>("endDate").value_or(QString());
        r.payType = c.safeDecodeIfPresent<QString>("payType").value_or(QString());
        r.connectType = c.safeDecodeIfPresent<ConnectKind>("connectType").value_or(ConnectKind::disconnected);
        // Only the exact text "Y" sets the flag: a missing key falls back to "N", and "N", "y" or
        // any other text gives false.
        r.isEndService = c.safeDecodeIfPresent<QString>("serviceEndedYn").value_or("N") == "Y";
        r.registDate = c.safeDecodeIfPresent<QString>("regDate").value_or(QString());
        r.hasUnpaidOrder = c.safeDecodeIfPresent<bool>("hasUnpaidOrder").value_or(false);
        return r;
    }
};

// Builds one ten-row service-list page, the same bytes the decode benchmark reads and the fake
// server replies with.
QByteArray servicePage()
{
    QByteArray rows;
    for (int i = 0; i < 10; ++i) {
        if (i)
            rows += ',';
        // The first arg() fills every %1 with the row number, the second gives even indexes
        // "static" and odd ones "dynamic", and the third fills %3 with 10 + i; for i = 1 that is
        // no 2, srvType "dynamic", %3 = 11.
        rows += QStringLiteral(R"({"no":%1,"subId":"KX-%1-0042","srvType":"%2","pubIp":"203.0.113.%1",)"
                               R"("endDate":"2027-01-%3 23:59:59","payType":"billing","connectType":"disconnected",)"
                               R"("serviceEndedYn":"N","regDate":"2026-01-%3 10:00:00","hasUnpaidOrder":false})")
                    .arg(i + 1)
                    .arg(i % 2 ? "dynamic" : "static")
                    .arg(10 + i)
                    .toUtf8();
    }
    // Wraps the rows in the envelope PageBodyModel decodes: a status flag, the data array and
    // pagination stating ten elements on one page.
    return R"({"status":true,"data":[)" + rows + R"(],"pagination":{"totalElements":10,"totalPages":1}})";
}

class NoTokens : public TokenStorage {
public:
    void saveRefreshToken(std::optional<QString>) override { }
    void saveAccessToken(std::optional<QString>) override { }
    std::optional<QString> getRefreshToken() override { return std::nullopt; }
    std::optional<QString> getAccessToken() override { return std::nullopt; }
};

// The endpoint both network benchmarks call, with a fixed access-token header and page=1, size=10;
// the URL it builds must match the route main registers, or no request reaches that route.
struct ListEndpoint : StoredEndpoint {
    explicit ListEndpoint(QUrl base)
    {
        fields.baseURL = std::move(base);
        fields.header = authorizedHeader(TokenModel { "bench-access", std::nullopt });
        fields.queryItem = QList<QueryItem> { { "page", "1" }, { "size", "10" } };
    }
    QString path() const override { return versionedPath(fields.version, "/app/service"); }
};

// Set by main before any benchmark runs; it points at a server that lives on main's stack.
kxtest::FakeWebApi *server = nullptr;

// Runs a QCoro task to completion from plain code: a wrapper coroutine stores the result and quits
// a local event loop, which is entered only if the task is still pending.
template <typename Task> auto runToEnd(Task task)
{
    using T = typename decltype(task)::value_type;
    std::optional<T> result;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<void> {
        result = co_await std::move(task);
        loop.quit();
    };
    auto running = wrapper();
    // A task that finished synchronously has already called quit, and exec would then wait
    // forever, so the loop is skipped.
    if (!result)
        loop.exec();
    return std::move(*result);
}

// Baseline: the same URL, headers and TLS settings as the APIClient call, sent straight through
// the session's manager, each iteration waiting in its own event loop.
void BM_BareNetworkAccessManager(benchmark::State &state)
{
    URLSession session(server->sslConfiguration());
    const URLRequest request = ListEndpoint(server->baseURL()).asURLRequest();
    for (auto _ : state) {
        QNetworkRequest networkRequest(request.url);
        networkRequest.setSslConfiguration(session.sslConfiguration());
        for (const auto &[name, value] : request.headerFields)
            networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());
        QNetworkReply *reply = session.manager().get(networkRequest);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}
// Real time is measured because each call spends its time waiting in the event loop, which CPU
// time would not count.
BENCHMARK(BM_BareNetworkAccessManager)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same request through APIClient, including decoding the reply into a page of ServiceRow, so
// the ratio covers the client's whole per-call cost.
void BM_APIClientRequest(benchmark::State &state)
{
    URLSession session(server->sslConfiguration());
    NoTokens tokens;
    auto client = std::make_shared<APIClient>(session, tokens, false);
    const ListEndpoint endpoint(server->baseURL());
    for (auto _ : state) {
        auto answer = runToEnd(client->request<PageBodyModel<ServiceRow>>(endpoint));
        benchmark::DoNotOptimize(answer.value.data.size());
    }
}
BENCHMARK(BM_APIClientRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DecodeServicePage(benchmark::State &state)
{
    const QByteArray body = servicePage();
    for (auto _ : state) {
        auto page = JsonDecoder::decodeBody<PageBodyModel<ServiceRow>>(body);
        benchmark::DoNotOptimize(page.data.size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_DecodeServicePage)->Unit(benchmark::kMicrosecond);

/// Console output plus the per-call ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps each run's per-iteration real time, in the benchmark's unit (microseconds here), under
    // its run name, then prints as the console reporter does.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const auto &run : runs)
            m_perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const
    {
        // UseRealTime adds "/real_time" to the run names, so these keys must follow any rename of
        // the benchmarks.
        auto bare = m_perIteration.find("BM_BareNetworkAccessManager/real_time");
        auto client = m_perIteration.find("BM_APIClientRequest/real_time");
        // If a filter skipped either benchmark, or the baseline is not positive, nothing is
        // printed; 250 us against 200 us prints ratio 1.25.
        if (bare == m_perIteration.end() || client == m_perIteration.end() || bare->second <= 0)
            return;
        std::printf("\nAPIClient per call: %.1f us, bare QNetworkAccessManager: %.1f us, ratio %.2f\n", client->second,
            bare->second, client->second / bare->second);
    }

private:
    std::map<std::string, double> m_perIteration;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kxtest::FakeWebApi api;
    api.start();
    api.setRoutes({ kxtest::Route::on("GET", "/api/v1/app/service").reply(200, servicePage()) });
    server = &api;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
