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
};

} // namespace orvella
