// The agent's final cooling decision: a fixed-point fan demand with its reasons, or fan control handed
// back to macOS with the reason why.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella {

// Equality compares the demand value and the reason codes, including their order.
class AgentCoolingDemand {
public:
    static constexpr std::size_t maximumReasonCodes = 16;

    // Only the first 16 reason codes are kept.
    AgentCoolingDemand(NormalizedDemand value, std::vector<std::string> reasonCodes);

    NormalizedDemand value() const { return value_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }

    bool operator==(const AgentCoolingDemand& other) const = default;

private:
    NormalizedDemand value_;
    std::vector<std::string> reasonCodes_;
};

enum class AgentCoolingRelinquishReason {
    appleSystemSelected,
    noAdditionalCoolingDemand,
    requiredTemperatureUnavailable,
};

// Each relinquish reason maps to the string used as its raw value. The count 3 here and in the
// array below must grow together with the enum.
inline constexpr EnumCaseTable<AgentCoolingRelinquishReason, std::string_view, 3>
    agentCoolingRelinquishReasonCases{{
        {AgentCoolingRelinquishReason::appleSystemSelected, "appleSystemSelected"},
        {AgentCoolingRelinquishReason::noAdditionalCoolingDemand, "noAdditionalCoolingDemand"},
        {AgentCoolingRelinquishReason::requiredTemperatureUnavailable, "requiredTemperatureUnavailable"},
    }};
// Checked at compile time, so a reason missing from the table or listed twice stops the build.
static_assert(listsEveryCaseOnce(agentCoolingRelinquishReasonCases));
// The reasons in table order.
inline constexpr std::array<AgentCoolingRelinquishReason, 3> allAgentCoolingRelinquishReasons =
    allCasesIn(agentCoolingRelinquishReasonCases);

std::string_view rawValue(AgentCoolingRelinquishReason reason);
// Gives no value for a string that matches no entry in the table.
std::optional<AgentCoolingRelinquishReason> agentCoolingRelinquishReasonFromRawValue(std::string_view raw);

// Holds exactly one alternative: either a demand to apply or a reason for handing the fans back.
struct AgentCoolingDecision {
    struct RelinquishToApple {
        AgentCoolingRelinquishReason reason;
        bool operator==(const RelinquishToApple& other) const = default;
    };

    std::variant<AgentCoolingDemand, RelinquishToApple> value;

    static AgentCoolingDecision request(AgentCoolingDemand demand) { return {std::move(demand)}; }
    static AgentCoolingDecision relinquishToApple(AgentCoolingRelinquishReason reason) {
        return {RelinquishToApple{reason}};
    }

    // Each accessor returns null when the other alternative is held. The pointer stays valid only
    // while this decision exists and its value is unchanged.
    const AgentCoolingDemand* requested() const { return std::get_if<AgentCoolingDemand>(&value); }
    const RelinquishToApple* relinquished() const { return std::get_if<RelinquishToApple>(&value); }

    bool operator==(const AgentCoolingDecision& other) const = default;
};

} // namespace orvella
