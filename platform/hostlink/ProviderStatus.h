#pragma once

#include <QJsonObject>
#include <QString>

namespace kx::hostlink {

/// What the tunnel host says of one provider bundle identifier: whether its
/// registry holds an entry for it, and whether that entry is safe to run.
/// `reason` says why not when it is not runnable (empty otherwise).
struct ProviderStatus {
    bool registered = false;
    bool runnable = false;
    QString reason;

    QJsonObject toJson() const;
    /// Missing or mistyped members read as false / empty.
    static ProviderStatus fromJson(const QJsonObject &json);
};

} // namespace kx::hostlink
