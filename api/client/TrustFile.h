#pragma once

#include <QSslConfiguration>
#include <QString>
#include <functional>

namespace kx {

/// A file of CA certificates in PEM that a session trusts instead of the system's store (a development
/// service hands one out).
class TrustFile {
public:
    /// Why `path` cannot serve: it cannot be read, or holds no PEM certificate block whose content is
    /// a DER structure. Empty when it can. Reads the file only, so a bad file is told at start without
    /// loading the TLS backend.
    static QString refusal(const QString &path);
    /// The settings of a session that trusts only the certificates of `path`, made when called (at the
    /// session's first request).
    static std::function<QSslConfiguration()> configuration(const QString &path);
};

} // namespace kx
