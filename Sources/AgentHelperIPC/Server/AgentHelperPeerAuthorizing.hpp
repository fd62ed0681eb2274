// Who may talk to the helper: the peer's process and user, and the interface that decides.
#pragma once

#include <cstdint>

namespace orvella {

struct AgentHelperPeerIdentity {
    std::int32_t processIdentifier = 0;
    std::uint32_t effectiveUserIdentifier = 0;
    std::uint32_t effectiveGroupIdentifier = 0;

    friend bool operator==(const AgentHelperPeerIdentity&, const AgentHelperPeerIdentity&) = default;
};

class AgentHelperPeerAuthorizing {
public:
    virtual ~AgentHelperPeerAuthorizing() = default;
    virtual bool permits(const AgentHelperPeerIdentity& peer) const = 0;
    // Whether it may permit processes of this user now, whatever else it asks of them: the helper reports
    // their refused connections apart from other users'. None by default.
    virtual bool permitsUser(std::uint32_t /*user*/) const { return false; }
};

} // namespace orvella
