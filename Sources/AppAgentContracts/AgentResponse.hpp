// What the agent answers: the reply of the request's own kind, or a failure.
#pragma once

#include <AppAgentContracts/AgentFailure.hpp>
#include <AppAgentContracts/AgentHealth.hpp>
#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <utility>
#include <variant>

namespace orvella {

struct AgentResponse {
    struct Dashboard {
        DashboardSnapshot snapshot;
        friend bool operator==(const Dashboard&, const Dashboard&) = default;
    };
    struct Health {
        AgentHealth health;
        friend bool operator==(const Health&, const Health&) = default;
    };
    // Answers deleteHistory once the history is gone.
    struct HistoryDeleted {
        friend bool operator==(const HistoryDeleted&, const HistoryDeleted&) = default;
    };
    struct IntentResult {
        CoolingIntentResult result;
        friend bool operator==(const IntentResult&, const IntentResult&) = default;
    };
    // Answers any request the agent cannot serve.
    struct Failure {
        AgentFailure failure;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // Alternatives in the order of the cases, which is also the order of the coding keys.
    using Value = std::variant<Dashboard, Health, HistoryDeleted, IntentResult, Failure>;
    Value value;

    static AgentResponse dashboard(DashboardSnapshot snapshot) { return {Dashboard{std::move(snapshot)}}; }
    static AgentResponse health(AgentHealth health) { return {Health{std::move(health)}}; }
    static AgentResponse historyDeleted() { return {HistoryDeleted{}}; }
    static AgentResponse intentResult(CoolingIntentResult result) {
        return {IntentResult{std::move(result)}};
    }
    static AgentResponse failure(AgentFailure failure) { return {Failure{std::move(failure)}}; }

    friend bool operator==(const AgentResponse&, const AgentResponse&) = default;
};

// One key naming the case; its payload object holds the value under "_0" ({} for historyDeleted). Keys
// that name no case are ignored; none or several case keys fail.
void encodeValue(CodingValue& out, const AgentResponse& response);
AgentResponse decodeValue(const Decoder& in, As<AgentResponse>);

} // namespace orvella
