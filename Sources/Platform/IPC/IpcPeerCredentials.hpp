// What a connection knows of the process at its other end, and the check that admits or refuses it.
#pragma once

#include <functional>
#include <string_view>
#include <sys/types.h>

namespace orvella {

// The peer's ids as the kernel recorded them when the socket was connected (SO_PEERCRED), and a pidfd
// of that very process (SO_PEERPIDFD; on a kernel without it, opened by the pid right after), or -1 when
// none could be had. The pidfd belongs to the connection and stays open as long as it; a check that needs
// it beyond that duplicates it.
struct IpcPeerCredentials {
    pid_t processIdentifier = 0;
    uid_t userIdentifier = 0;
    gid_t groupIdentifier = 0;
    int pidfd = -1;

    bool operator==(const IpcPeerCredentials&) const = default;
};

// A check's decision. A refusal may name its cause for the log: a fixed code ("mount_not_found") and a short
// text that says why ("mount not found in the peer's table"), both of static storage and neither chosen by
// the peer. Decisions compare by admission alone, so any refusal equals IpcAdmission::refuse.
struct IpcAdmission {
    bool admitted = false;
    std::string_view cause = {};
    std::string_view reason = {};

    static const IpcAdmission admit;
    static const IpcAdmission refuse;
    static constexpr IpcAdmission refusal(std::string_view cause, std::string_view reason) {
        return IpcAdmission{false, cause, reason};
    }

    constexpr bool operator==(const IpcAdmission& other) const { return admitted == other.admitted; }
};
inline constexpr IpcAdmission IpcAdmission::admit{true};
inline constexpr IpcAdmission IpcAdmission::refuse{false};

// Runs once per connection, before a byte of it is read or written.
using IpcPeerCheck = std::function<IpcAdmission(const IpcPeerCredentials&)>;

} // namespace orvella
