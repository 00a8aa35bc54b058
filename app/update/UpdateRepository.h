#pragma once

#include <QString>

namespace kx {

/// Whether the published version is newer than the running one, and starting an update.
class UpdateRepository {
public:
    virtual ~UpdateRepository() = default;

    /// True when `bundleVersion` is older than `forceVersion`.
    virtual bool checkNeedUpdate(const QString &bundleVersion, const QString &forceVersion) = 0;
    /// Checks the update feed at `filePathURL` and offers its newest item.
    virtual void update(const QString &filePathURL) = 0;
};

/// Compares dotted versions by their integer parts: parts that are empty or not
/// whole decimal integers are dropped, missing trailing parts count as 0. True
/// when `bundleVersion` is older; an empty version on either side gives false.
bool isVersionOlder(const QString &bundleVersion, const QString &forceVersion);

} // namespace kx
