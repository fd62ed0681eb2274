// What the agent can ask the helper, and a request as the helper decodes it from a frame.
#pragma once

#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <Platform/UUID/UUID.hpp>
#include <variant>

namespace orvella {

// A request is exactly one of five cases; Health carries nothing, and each other case wraps one
// contract request. The defaulted equality compares the case first, then its contents.
struct AgentHelperWireRequest {
    struct Acquire {
        AcquireSessionRequest request;
        friend bool operator==(const Acquire&, const Acquire&) = default;
    };
    struct Update {
        ControlUpdateRequest request;
        friend bool operator==(const Update&, const Update&) = default;
    };
    struct Restore {
        RestoreSystemControlRequest request;
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    struct Release {
        ReleaseSessionRequest request;
        friend bool operator==(const Release&, const Release&) = default;
    };
    struct Health {
        friend bool operator==(const Health&, const Health&) = default;
    };
    using Value = std::variant<Acquire, Update, Restore, Release, Health>;

    // Each factory builds the wrapper by aggregate initialisation, so callers make a request
    // without naming the nested case struct.
    static AgentHelperWireRequest acquire(const AcquireSessionRequest& request) { return {Acquire{request}}; }
    static AgentHelperWireRequest update(const ControlUpdateRequest& request) { return {Update{request}}; }
    static AgentHelperWireRequest restore(const RestoreSystemControlRequest& request) {
        return {Restore{request}};
    }
    static AgentHelperWireRequest release(const ReleaseSessionRequest& request) { return {Release{request}}; }
    static AgentHelperWireRequest health() { return {Health{}}; }

    // The frame's operation byte for this case.
    AgentHelperWireOperation operation() const;

    // The alternative's position is not the wire byte; operation() supplies that byte.
    Value value;
    friend bool operator==(const AgentHelperWireRequest&, const AgentHelperWireRequest&) = default;
};

// The identifier from the frame header, kept beside the payload so that the answer can be encoded
// with the same identifier through encodeResponse.
struct DecodedAgentHelperRequest {
    UUID requestID;
    AgentHelperWireRequest payload;
    friend bool operator==(const DecodedAgentHelperRequest&, const DecodedAgentHelperRequest&) = default;
};

} // namespace orvella
