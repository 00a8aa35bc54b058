// A tunnel provider for tests: speaks the host's provider protocol and does
// what its command line says, writing every call it gets to a JSON-lines log.
//
//   --log FILE            append one JSON object per call
//   --start-fails         fail the start with ("KXTestDomain", 7)
//   --no-settings         never report network settings
//   --settings-first      report settings before completing the start
//   --exit-after-ms N     end the process N ms after reporting settings (with
//                         --no-settings: N ms after the start completed)
//   --ignore-stop         neither answer a stop nor end
//   --reply TEXT          answer ordinary messages with TEXT instead of an echo
//   --rewrite FILE        before reporting settings, have the host record a
//                         rewrite of FILE (as of resolv.conf), then rewrite it
//   --bad-change          ask the host to record a change it must refuse
//   --route DESTINATION   before reporting settings, have the host record a route
//                         to DESTINATION on kxtun0 (repeatable: all asked at
//                         once); the routes are recorded, never made
// Messages: "none" → no reply data, "hold" (and "hold" followed by padding) → never answered, "exit" → end the
// process unanswered, "reassert:1" / "reassert:0", "cancel", anything else →
// "echo:" + the message.

#include "platform/hostlink/ProviderLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace kx;
using namespace kx::hostlink;

namespace {

class ScriptedProvider : public ProviderDelegate {
public:
    QString logPath;
    bool startFails = false;
    bool noSettings = false;
    bool settingsFirst = false;
    int exitAfterMs = -1;
    bool ignoreStop = false;
    std::optional<QByteArray> reply;
    QString rewrite;
    bool badChange = false;
    QStringList routes;
    ProviderLink *link = nullptr;

    void log(QJsonObject entry)
    {
        entry.insert(QStringLiteral("pid"), qint64(QCoreApplication::applicationPid()));
        QFile file(logPath);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    }

    /// Records the change with the host first and makes it only once the host has it.
    QCoro::Task<void> changeNetwork()
    {
        if (badChange) {
            NetworkChange change = NetworkChange::routeTo("10.9.0.0/24", {}, "kxtun0", 75);
            change.protocol = 3; // a route of the boot scripts: never the provider's to record
            try {
                co_await link->recordNetworkChange(change);
                log(QJsonObject { { QStringLiteral("call"), QStringLiteral("recorded") } });
            } catch (const PlatformError &error) {
                log(QJsonObject { { QStringLiteral("call"), QStringLiteral("refused") },
                    { QStringLiteral("error"), error.toJson() } });
            }
        }
        if (!routes.isEmpty()) {
            std::vector<QCoro::Task<void>> recording;
            for (const auto &destination : routes)
                recording.push_back(
                    link->recordNetworkChange(NetworkChange::routeTo(destination, {}, QStringLiteral("kxtun0"), 75)));
            for (auto &recorded : recording)
                co_await std::move(recorded);
            log(QJsonObject { { QStringLiteral("call"), QStringLiteral("routed") } });
        }
        if (rewrite.isEmpty())
            co_return;
        QFile file(rewrite);
        const QByteArray original = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        const QByteArray written = "# scripted provider\nnameserver 10.8.0.1\n";
        co_await link->recordNetworkChange(NetworkChange::resolvConfRewrite(rewrite, original, written));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(written);
        log(QJsonObject { { QStringLiteral("call"), QStringLiteral("rewrote") } });
    }

    QCoro::Task<void> reportSettings()
    {
        co_await changeNetwork();
        const QJsonObject settings { { QStringLiteral("address"), QStringLiteral("10.8.0.2") } };
        co_await link->setTunnelNetworkSettings(settings);
        if (exitAfterMs >= 0)
            QTimer::singleShot(exitAfterMs, [] { std::_Exit(0); });
    }

    QCoro::Task<void> startTunnel(const ProviderStart &start) override
    {
        log(QJsonObject {
            { QStringLiteral("call"), QStringLiteral("start") }, { QStringLiteral("start"), start.toJson() } });
        if (startFails)
            throw PlatformError(QStringLiteral("KXTestDomain"), 7, QStringLiteral("scripted failure"));
        if (settingsFirst)
            co_await reportSettings();
        else if (!noSettings)
            QTimer::singleShot(20, [this] { reportSettings(); });
        else if (exitAfterMs >= 0)
            QTimer::singleShot(exitAfterMs, [] { std::_Exit(0); });
    }

    void stopTunnel(int reason, std::function<void()> completion) override
    {
        log(QJsonObject { { QStringLiteral("call"), QStringLiteral("stop") }, { QStringLiteral("reason"), reason } });
        if (ignoreStop)
            return;
        completion();
        QTimer::singleShot(10, [] { std::_Exit(0); });
    }

    void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion) override
    {
        log(QJsonObject { { QStringLiteral("call"), QStringLiteral("message") },
            { QStringLiteral("data"), QString::fromUtf8(message.left(256)) } });
        if (message == "none")
            completion(std::nullopt);
        else if (message.startsWith("hold"))
            return;
        else if (message == "exit")
            std::_Exit(0);
        else if (message.startsWith("reassert:")) {
            link->setReasserting(message.endsWith('1'));
            completion(std::nullopt);
        } else if (message == "cancel") {
            completion(std::nullopt);
            link->cancelTunnelWithError(PlatformError(QStringLiteral("KXTestDomain"), 9, QStringLiteral("gave up")));
        } else
            completion(reply ? *reply : "echo:" + message);
    }

    void sleep(std::function<void()> completion) override
    {
        log(QJsonObject { { QStringLiteral("call"), QStringLiteral("sleep") } });
        completion();
    }

    void wake() override { log(QJsonObject { { QStringLiteral("call"), QStringLiteral("wake") } }); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("log"), QStringLiteral("file"));
    const QCommandLineOption startFails(QStringLiteral("start-fails"), QStringLiteral("start fails"));
    const QCommandLineOption noSettings(QStringLiteral("no-settings"), QStringLiteral("no settings"));
    const QCommandLineOption settingsFirst(QStringLiteral("settings-first"), QStringLiteral("settings first"));
    const QCommandLineOption exitAfter(QStringLiteral("exit-after-ms"), QStringLiteral("exit"), QStringLiteral("ms"));
    const QCommandLineOption ignoreStop(QStringLiteral("ignore-stop"), QStringLiteral("ignore stop"));
    const QCommandLineOption replyOption(QStringLiteral("reply"), QStringLiteral("reply"), QStringLiteral("text"));
    const QCommandLineOption rewriteOption(
        QStringLiteral("rewrite"), QStringLiteral("rewrite"), QStringLiteral("file"));
    const QCommandLineOption badChangeOption(QStringLiteral("bad-change"), QStringLiteral("bad change"));
    const QCommandLineOption routeOption(
        QStringLiteral("route"), QStringLiteral("route"), QStringLiteral("destination"));
    parser.addOptions({ logOption, startFails, noSettings, settingsFirst, exitAfter, ignoreStop, replyOption,
        rewriteOption, badChangeOption, routeOption });
    parser.process(app);

    ScriptedProvider provider;
    provider.logPath = parser.value(logOption);
    provider.startFails = parser.isSet(startFails);
    provider.noSettings = parser.isSet(noSettings);
    provider.settingsFirst = parser.isSet(settingsFirst);
    provider.exitAfterMs = parser.isSet(exitAfter) ? parser.value(exitAfter).toInt() : -1;
    provider.ignoreStop = parser.isSet(ignoreStop);
    provider.rewrite = parser.value(rewriteOption);
    provider.badChange = parser.isSet(badChangeOption);
    provider.routes = parser.values(routeOption);
    if (parser.isSet(replyOption))
        provider.reply = parser.value(replyOption).toUtf8();
    provider.log(QJsonObject {
        { QStringLiteral("call"), QStringLiteral("launch") }, { QStringLiteral("uid"), qint64(::getuid()) } });

    ProviderLink *link = ProviderLink::fromEnvironment(provider, &app);
    provider.link = link;
    QObject::connect(link, &ProviderLink::hostDisconnected, &app, [&provider] {
        if (!provider.ignoreStop)
            QCoreApplication::exit(0);
    });
    return app.exec();
}
