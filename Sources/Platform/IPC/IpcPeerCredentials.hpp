// What a connection knows of the process at its other end, and the check that admits or refuses it.
#pragma once

#include <functional>
#include <string_view>
#include <sys/types.h>

namespace orvella {

// The peer's ids as the kernel recorded them when the socket was connected (SO_PEERCRED), and a pidfd
// of that process opened right after, or -1 when none could be opened. The pidfd belongs to the
// connection and stays open as long as it; a check that needs it beyond that duplicates it.
struct IpcPeerCredentials {
    pid_t processIdentifier = 0;
    uid_t userIdentifier = 0;
    gid_t groupIdentifier = 0;
    int pidfd = -1;

    bool operator==(const IpcPeerCredentials&) const = default;
};

enum class IpcAdmission {
    admit,
    refuse,
};

// Runs once per connection, before a byte of it is read or written.
using IpcPeerCheck = std::function<IpcAdmission(const IpcPeerCredentials&)>;

} // namespace orvella
