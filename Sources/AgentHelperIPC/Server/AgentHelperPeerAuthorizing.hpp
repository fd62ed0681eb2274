// Who may talk to the helper: the peer's process and user, and the interface that decides.
#pragma once

#include <cstdint>
#include <optional>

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
    // The one user whose processes it may permit now, whatever else it asks of them, where it permits one
    // user's alone: the helper reports that user's refused connections apart from other users'. None by
    // default.
    virtual std::optional<std::uint32_t> permittedUser() const { return std::nullopt; }
};

} // namespace orvella
