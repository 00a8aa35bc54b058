/*
 * Stands in for the system beneath PacketTunnelProvider. It serves a configuration and a server
 * address that a test can change or reset. It records every settings change, reasserting flag,
 * cancel, packet write and exit request in public members that tests clear and inspect.
 * exitProcess only records the status, so a provider's kill or stop leaves the test process
 * running.
 */
#pragma once

#include "tunnel/provider/PacketTunnelPlatform.h"

#include <vector>

namespace kxtest {

using namespace kx;

/// The system under the provider, recording what the provider asks of it.
class RecordingPlatform : public PacketTunnelPlatform {
public:
    std::optional<QVariantMap> providerConfiguration() const override { return configuration; }
    std::optional<QString> serverAddress() const override { return server; }
    void setTunnelNetworkSettings(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion) override
    {
        applied.push_back(settings);
        // A caller may pass an empty completion. When one is present, it runs at once with no
        // error, so configureTunnel finishes synchronously.
        if (completion)
            completion(std::nullopt);
    }
    void setReasserting(bool value) override
    {
        reassertingValue = value;
        reassertingHistory.push_back(value);
    }
    bool reasserting() const override { return reassertingValue; }
    void cancelTunnelWithError(const std::optional<TunnelError> &error) override { cancels.push_back(error); }
    void readPacketObjects(std::function<void(QList<QByteArray>, QList<int>)> completion) override
    {
        // Every packet read is labelled 30, which gives the provider a label to replace.
        completion(packetsToRead, QList<int>(packetsToRead.size(), 30));
    }
    void writePacketObjects(const QList<QByteArray> &packets, const QList<int> &protocols) override
    {
        written = packets;
        writtenProtocols = protocols;
    }
    void exitProcess(int status) override { exits.push_back(status); }

    std::optional<QVariantMap> configuration;
    std::optional<QString> server = QStringLiteral("127.0.0.1");
    std::vector<std::optional<NetworkSettings>> applied;
    bool reassertingValue = false;
    std::vector<bool> reassertingHistory;
    std::vector<std::optional<TunnelError>> cancels;
    std::vector<int> exits;
    QList<QByteArray> packetsToRead;
    QList<QByteArray> written;
    QList<int> writtenProtocols;
};

} // namespace kxtest
