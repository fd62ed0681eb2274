// What the helper answers, and a response as the agent decodes it from a frame.
#pragma once

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <Platform/UUID/UUID.hpp>
#include <variant>

namespace orvella {

// Case order differs from the operation bytes (health is declared first, byte 5): the byte comes
// from operation(), never from the case's position.
struct AgentHelperWireResponse {
    struct Health {
        AgentHelperHealthSnapshot snapshot;
        friend bool operator==(const Health&, const Health&) = default;
    };
    struct Acquisition {
        SessionAcquisitionResult result;
        friend bool operator==(const Acquisition&, const Acquisition&) = default;
    };
    struct Update {
        UpdateControlResult result;
        friend bool operator==(const Update&, const Update&) = default;
    };
    struct Restoration {
        RestoreSystemControlResult result;
        friend bool operator==(const Restoration&, const Restoration&) = default;
    };
    struct Release {
        ReleaseSessionResult result;
        friend bool operator==(const Release&, const Release&) = default;
    };
    using Value = std::variant<Health, Acquisition, Update, Restoration, Release>;

    static AgentHelperWireResponse health(const AgentHelperHealthSnapshot& snapshot) {
        return {Health{snapshot}};
    }
    static AgentHelperWireResponse acquisition(const SessionAcquisitionResult& result) {
        return {Acquisition{result}};
    }
    static AgentHelperWireResponse update(const UpdateControlResult& result) { return {Update{result}}; }
    static AgentHelperWireResponse restoration(const RestoreSystemControlResult& result) {
        return {Restoration{result}};
    }
    static AgentHelperWireResponse release(const ReleaseSessionResult& result) { return {Release{result}}; }

    // The frame's operation byte for this case.
    AgentHelperWireOperation operation() const;

    Value value;
    friend bool operator==(const AgentHelperWireResponse&, const AgentHelperWireResponse&) = default;
};

struct DecodedAgentHelperResponse {
    UUID requestID;
    AgentHelperWireResponse payload;
    friend bool operator==(const DecodedAgentHelperResponse&, const DecodedAgentHelperResponse&) = default;
};

} // namespace orvella
