// Where the agent asks the helper how it is: its protocol version, safety state and fan hardware.
#pragma once

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <asio/awaitable.hpp>

namespace orvella {

class AgentHelperHealthProviding {
public:
    virtual ~AgentHelperHealthProviding() = default;
    // One health request; a failed one throws (a HelperControlClientError, as a rule).
    virtual asio::awaitable<AgentHelperHealthSnapshot> health() = 0;
};

} // namespace orvella
