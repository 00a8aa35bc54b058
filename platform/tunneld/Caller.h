#pragma once

#include <QtGlobal>
#include <sys/types.h>

namespace kx::tunneld {

/// Who sent a request, from the socket's peer credentials (SO_PEERCRED).
struct Caller {
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    pid_t pid = 0;
    /// The host's number for the connection the request came on (0: none).
    quint64 connection = 0;

    bool isRoot() const { return uid == 0; }
    /// Only the owner and root may read, change, start, stop or message.
    bool mayAccess(uid_t owner) const { return isRoot() || uid == owner; }
};

} // namespace kx::tunneld
