#pragma once

#include "api/models/service/ServiceModel.h"

#include <QString>
#include <optional>

namespace kx {

/// Why a connection attempt failed, as reported to the service. Each kind has a fixed
/// type name and message text; only `connectRetryMax` puts its payload into the report.
class ErrorReportType {
public:
    enum class Kind {
        terminateFail,
        serviceInfo,
        connectRetryMax,
        tokenInvaild,
        connectInfo,
        connectProfile,
        vpnNEVPNErrorDomain
    };

    static ErrorReportType terminateFail(std::optional<QString> message);
    static ErrorReportType serviceInfo(ServiceModel data);
    static ErrorReportType connectRetryMax(
        std::optional<QString> subID, std::optional<QString> vpnType, std::optional<QString> publicIP);
    static ErrorReportType tokenInvaild() { return ErrorReportType(Kind::tokenInvaild); }
    static ErrorReportType connectInfo() { return ErrorReportType(Kind::connectInfo); }
    static ErrorReportType connectProfile() { return ErrorReportType(Kind::connectProfile); }
    static ErrorReportType vpnNEVPNErrorDomain() { return ErrorReportType(Kind::vpnNEVPNErrorDomain); }

    Kind kind() const { return m_kind; }
    QString typeName() const;
    /// The fixed message text that goes into the report.
    QString message() const;

    /// terminateFail: the message it was made with.
    const std::optional<QString> &terminateMessage() const { return m_message; }
    /// serviceInfo: the service it was made with.
    const std::optional<ServiceModel> &service() const { return m_service; }
    /// connectRetryMax: the attempt's sub-ID, VPN type and public IP.
    const std::optional<QString> &subID() const { return m_subID; }
    const std::optional<QString> &vpnType() const { return m_vpnType; }
    const std::optional<QString> &publicIP() const { return m_publicIP; }

private:
    explicit ErrorReportType(Kind kind)
        : m_kind(kind)
    { }

    Kind m_kind;
    std::optional<QString> m_message;
    std::optional<ServiceModel> m_service;
    std::optional<QString> m_subID;
    std::optional<QString> m_vpnType;
    std::optional<QString> m_publicIP;
};

} // namespace kx
