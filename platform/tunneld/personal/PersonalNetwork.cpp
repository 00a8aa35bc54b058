#include "platform/tunneld/personal/PersonalNetwork.h"

#include "platform/async/Detach.h"
#include "platform/hostlink/PlatformError.h"
#include "platform/netsettings/NetworkSettingsError.h"
#include "platform/tunneld/NetworkChangeRecord.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx::tunneld {

using hostlink::NetworkChange;

namespace {

/// Far above what charon writes for any number of tunnels.
constexpr qint64 kMaxDNSFileSize = 64 * 1024;

[[noreturn]] void fail(const QString &what)
{
    throw PlatformError(HostError::domain, HostError::internalFailure, what);
}

bool isIPv6(const QByteArray &text)
{
    return text.contains(':');
}

/// The device that holds one of `addresses`, or nothing.
QString deviceHolding(const QStringList &addresses)
{
    for (const auto &device : QNetworkInterface::allInterfaces()) {
        for (const auto &entry : device.addressEntries()) {
            for (const auto &address : addresses) {
                if (entry.ip() == QHostAddress(address))
                    return device.name();
            }
        }
    }
    return {};
}

} // namespace

std::optional<PersonalTunnel> PersonalTunnel::fromListSA(
    const QByteArray &name, const std::vector<vici::ViciMessage> &events)
{
    for (const auto &event : events) {
        const vici::ViciMessage *ike = event.section(name);
        if (!ike)
            continue;
        PersonalTunnel tunnel;
        for (const auto &address : ike->list("local-vips"))
            tunnel.virtualAddresses << QString::fromLatin1(address);
        tunnel.server = QString::fromLatin1(ike->value("remote-host").value_or(QByteArray()));
        if (const auto *children = ike->section("child-sas")) {
            for (const auto &child : children->entries()) {
                if (child.kind != vici::ViciMessage::Entry::Kind::Section)
                    continue;
                const auto selectors = child.section->list("remote-ts");
                tunnel.carriesIPv6 = tunnel.carriesIPv6 || std::any_of(selectors.begin(), selectors.end(), isIPv6);
            }
        }
        return tunnel;
    }
    return std::nullopt;
}

QStringList charonDNSServers(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        fail(QStringLiteral("charon's DNS file %1 is unreadable: %2")
                 .arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    QFile file;
    struct stat info { };
    // charon runs as root and so does the host: a file anyone else could have written names no server of ours.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || info.st_size > kMaxDNSFileSize
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(QStringLiteral("charon's DNS file %1 is not root's own").arg(path));
    }
    QStringList servers;
    for (const QByteArray &raw : file.read(kMaxDNSFileSize).split('\n')) {
        // "nameserver 10.9.0.53   # by strongSwan"
        const QByteArray line = raw.left(raw.indexOf('#') < 0 ? raw.size() : raw.indexOf('#')).simplified();
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2 || words[0] != "nameserver")
            continue;
        QHostAddress address;
        if (!address.setAddress(QString::fromLatin1(words[1])) || !address.scopeId().isEmpty()) {
            qWarning().noquote() << "charon's DNS file names no address:" << QString::fromLatin1(words[1].left(64));
            continue;
        }
        if (!servers.contains(address.toString()))
            servers << address.toString();
    }
    return servers;
}

PersonalNetwork::PersonalNetwork(Options options, std::shared_ptr<NetworkChangeRecord> record, QString holder)
    : m_options(std::move(options))
    , m_record(std::move(record))
    , m_holder(std::move(holder))
    , m_dns(m_options.dns)
{ }

PersonalNetwork::~PersonalNetwork()
{
    revert();
}

QCoro::Task<void> PersonalNetwork::apply(PersonalTunnel tunnel, QStringList dnsServers)
{
    const std::weak_ptr<int> alive = m_alive;
    // The first apply leaves what the record holds for the holder already: an earlier run's changes for the
    // tunnel it adopts, kept in place by the record. What is in place is not made or recorded again, and
    // stays to be undone with the rest; undoing it first would open the machine in between.
    if (std::exchange(m_applied, true))
        revert();
    if (!m_record)
        fail(QStringLiteral("no network record: the personal VPN's network changes cannot be kept"));
    try {
        co_await applyChanges(tunnel, dnsServers);
    } catch (const PlatformError &) {
        if (!alive.expired())
            revert();
        throw;
    } catch (const std::exception &error) {
        if (!alive.expired())
            revert();
        fail(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> PersonalNetwork::applyChanges(PersonalTunnel tunnel, QStringList dnsServers)
{
    const std::weak_ptr<int> alive = m_alive;
    const auto stillHere = [&alive] {
        if (alive.expired())
            fail(QStringLiteral("the personal VPN's network was taken down meanwhile"));
    };
    // Not this object's, which may go during a run: what a run found out still reaches the record. Held
    // only while a call is made, never across a wait (hence no co_await on a call's own line): a frame
    // that never resumes (the host stopped) keeps no record alive.
    const std::weak_ptr<NetworkChangeRecord> weakRecord = m_record;
    const auto record = [&weakRecord] {
        auto record = weakRecord.lock();
        if (!record)
            fail(QStringLiteral("the network record has ended"));
        return record;
    };
    const QString holder = m_holder;
    if (!tunnel.carriesIPv6) {
        if (isIPv6(tunnel.server.toLatin1())) {
            // The block would cut the tunnel's own packets to its server.
            qWarning().noquote() << "personal VPN: IPv6 left open, the server" << tunnel.server << "is reached over it";
        } else {
            // No IPv6 in the tunnel: IPv6 must not leave by the underlay instead. A machine without IPv6
            // cannot leak it, so the block may fail there.
            const QStringList halves { QStringLiteral("::/1"), QStringLiteral("8000::/1") };
            for (const auto &half : halves) {
                const auto change = NetworkChange::unreachableRoute(half, m_options.routeProtocol);
                // A block in place already is another holder's: it stays theirs, and ours undoes nothing of it.
                auto adding = record()->add(holder, change);
                const bool recorded = co_await std::move(adding);
                stillHere();
                if (!recorded)
                    continue;
                // Made in the record's turn: a revert asked for meanwhile (this object went, or a newer apply)
                // comes after it, or took the change off the record before and nothing runs.
                auto running = record()->run(holder, change, m_options.ipProgram, change.ipArguments());
                const auto result = co_await std::move(running);
                // Forgotten even when this object went meanwhile: the revert queued behind the run must not
                // take away a block that was there before.
                if (result && !result->succeeded && result->error.contains(QLatin1String("File exists")))
                    record()->discard(holder, change);
                stillHere();
                if (!result)
                    fail(QStringLiteral("the personal VPN's network was taken down meanwhile"));
                if (!result->succeeded)
                    qInfo().noquote() << "personal VPN: IPv6 block" << half << "not set:" << result->error;
            }
        }
    }
    if (dnsServers.isEmpty())
        co_return;
    const QString device = deviceHolding(tunnel.virtualAddresses);
    if (device.isEmpty())
        fail(QStringLiteral("no device holds the tunnel's address %1").arg(tunnel.virtualAddresses.join(", ")));
    DNSSettings dns;
    dns.servers = dnsServers;
    // A full tunnel: every name is asked of the VPN's servers.
    dns.matchDomains = QStringList { QString() };
    try {
        const auto change = m_dns.changeFor(device, dns);
        if (!change)
            co_return;
        auto adding = record()->add(holder, *change);
        const bool recorded = co_await std::move(adding);
        stillHere();
        // The machine resolves through these servers already: nothing to make, nothing of ours to undo.
        if (!recorded)
            co_return;
        // The kind recorded decides: what is made must be what the record undoes.
        if (change->kind != NetworkChange::Kind::resolvedLink) {
            m_dns.apply(device, dns);
            co_return;
        }
        // The record reverts the link when the tunnel ends; the configurator keeps nothing to revert.
        for (const auto &arguments : DnsConfigurator::resolvectlRuns(device, dns)) {
            auto running = record()->run(holder, *change, m_options.dns.resolvectlProgram, arguments);
            const auto result = co_await std::move(running);
            stillHere();
            if (!result)
                fail(QStringLiteral("the personal VPN's network was taken down meanwhile"));
            if (!result->succeeded)
                throw NetworkSettingsError(
                    QStringLiteral("%1 %2 failed: %3")
                        .arg(m_options.dns.resolvectlProgram, arguments.value(0), result->error));
        }
    } catch (const NetworkSettingsError &error) {
        fail(QStringLiteral("the VPN's DNS servers cannot be set: ") + error.message());
    }
}

void PersonalNetwork::revert()
{
    // resolv.conf; the resolved link's DNS and the IPv6 block are the record's to undo, in its turn.
    m_dns.revert();
    // Undoes the routes, and resolv.conf once more where the configurator could not.
    if (m_record)
        detach(nullptr, m_record->revert(m_holder), "personal VPN network revert");
}

} // namespace kx::tunneld
