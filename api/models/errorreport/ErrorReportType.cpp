/*
 * Builds failure reasons for error reports and maps each kind to fixed text. Each factory calls
 * the private constructor with its kind and then fills only that kind's payload; every other
 * payload member stays nullopt. Since typeName and message switch on the kind alone, two reasons
 * of the same kind give the same texts whatever their payload.
 */
#include "api/models/errorreport/ErrorReportType.h"

namespace kx {

ErrorReportType ErrorReportType::terminateFail(std::optional<QString> message)
{
    ErrorReportType type(Kind::terminateFail);
    // The message may itself be nullopt, so terminateMessage() can be empty even for this kind.
    type.m_message = std::move(message);
    return type;
}

ErrorReportType ErrorReportType::serviceInfo(ServiceModel data)
{
    ErrorReportType type(Kind::serviceInfo);
    type.m_service = std::move(data);
    return type;
}

ErrorReportType ErrorReportType::connectRetryMax(
    std::optional<QString> subID, std::optional<QString> vpnType, std::optional<QString> publicIP)
{
    // All three values are stored as given; any of them may be nullopt.
    ErrorReportType type(Kind::connectRetryMax);
    type.m_subID = std::move(subID);
    type.m_vpnType = std::move(vpnType);
    type.m_publicIP = std::move(publicIP);
    return type;
}

QString ErrorReportType::typeName() const
{
    switch (m_kind) {
    case Kind::terminateFail:
        return QStringLiteral("Terminate Fail");
    case Kind::serviceInfo:
        return QStringLiteral("Service Info");
    case Kind::connectRetryMax:
        return QStringLiteral("Connect Retry Max");
    case Kind::tokenInvaild:
        return QStringLiteral("Token Invaild");
    case Kind::connectInfo:
        return QStringLiteral("Connect Info");
    case Kind::connectProfile:
        return QStringLiteral("Connect Profile");
    case Kind::vpnNEVPNErrorDomain:
        return QStringLiteral("NEVPNErrorDomain");
    }
    // Reached only when m_kind holds a value outside the listed enumerators; the caller then gets
    // an empty string.
    return {};
}

// The text depends on the kind alone; the terminateFail message given to the factory is not used
// here.
QString ErrorReportType::message() const
{
    switch (m_kind) {
    case Kind::terminateFail:
        return QStringLiteral("Terminate API is failed.");
    case Kind::serviceInfo:
        return QStringLiteral("Unknown service type.");
    case Kind::connectRetryMax:
        return QStringLiteral("Maximum reconnection attempts reached.");
    case Kind::tokenInvaild:
        return QStringLiteral("The token has expired.");
    case Kind::connectInfo:
        return QStringLiteral("No connection information available.");
    case Kind::connectProfile:
        return QStringLiteral("Failed to load profile during connection");
    case Kind::vpnNEVPNErrorDomain:
        return QStringLiteral("An error occurred in the NEVPNErrorDomain.");
    }
    // As in typeName, an unlisted kind value yields an empty string.
    return {};
}

} // namespace kx
