// What the app asks of the agent.
#pragma once

#include <DomainModels/CoolingIntent.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>
#include <utility>
#include <variant>

namespace orvella {

struct AgentRequest {
    // The latest dashboard snapshot with at most historyLimit history samples. Both ends clamp the limit
    // to 0...600; the record carries it as given.
    struct Dashboard {
        std::int64_t historyLimit = 0;
        friend bool operator==(const Dashboard&, const Dashboard&) = default;
    };
    struct Health {
        friend bool operator==(const Health&, const Health&) = default;
    };
    struct DeleteHistory {
        friend bool operator==(const DeleteHistory&, const DeleteHistory&) = default;
    };
    // One user command; intentID detects replays, expectedRevision is the preference revision the app
    // showed when the user acted.
    struct SubmitIntent {
        UUID intentID;
        std::uint64_t expectedRevision = 0;
        CoolingIntent intent;
        friend bool operator==(const SubmitIntent&, const SubmitIntent&) = default;
    };

    // Alternatives in the order of the cases, which is also the order of the coding keys.
    using Value = std::variant<Dashboard, Health, DeleteHistory, SubmitIntent>;
    Value value;

    static AgentRequest dashboard(std::int64_t historyLimit) { return {Dashboard{historyLimit}}; }
    static AgentRequest health() { return {Health{}}; }
    static AgentRequest deleteHistory() { return {DeleteHistory{}}; }
    static AgentRequest submitIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent) {
        return {SubmitIntent{intentID, expectedRevision, std::move(intent)}};
    }

    friend bool operator==(const AgentRequest&, const AgentRequest&) = default;
};

// One key naming the case, holding the payload object ({} for the cases without payload). Keys that
// name no case are ignored; none or several case keys fail.
void encodeValue(CodingValue& out, const AgentRequest& request);
AgentRequest decodeValue(const Decoder& in, As<AgentRequest>);

} // namespace orvella
