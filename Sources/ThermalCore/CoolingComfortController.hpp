// Hysteresis between a raw fan demand and the fans: engage at an entry demand, hold for a minimum time,
// let the demand fall at a limited rate, ignore small steps, release at an exit demand.
#pragma once

#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella {

struct CoolingComfortConfiguration {
    // The least candidate demand that engages.
    double entryDemand;
    // At or below it the controller may release; never above the entry demand.
    double exitDemand;
    // The least time between engaging and releasing.
    double minimumHoldSeconds;
    // The fastest fall of the requested demand, in demand per second.
    double maximumDownRatePerSecond;
    // Changes of the requested demand smaller than this are not passed on.
    double decisionEpsilon;

    // Entry, exit and epsilon: non-finite becomes 0.1, 0.04 and 0.015, finite is clamped to 0...1, and
    // then an exit above the entry is lowered to it. Hold and down rate: non-finite becomes 30 and 0.04,
    // finite is raised to at least 0.
    CoolingComfortConfiguration(double entryDemand, double exitDemand, double minimumHoldSeconds,
                                double maximumDownRatePerSecond, double decisionEpsilon);

    // The agent's own: entry 0.1, exit 0.04, hold 30 s, down rate 0.04 per second, epsilon 0.015.
    static CoolingComfortConfiguration agentDefaults() { return {0.1, 0.04, 30, 0.04, 0.015}; }

    bool operator==(const CoolingComfortConfiguration& other) const = default;
};

enum class CoolingComfortRelinquishReason {
    belowEngagementThreshold,
    belowReleaseThreshold,
    requiredTemperatureUnavailable,
};

inline constexpr EnumCaseTable<CoolingComfortRelinquishReason, std::string_view, 3>
    coolingComfortRelinquishReasonCases{{
        {CoolingComfortRelinquishReason::belowEngagementThreshold, "belowEngagementThreshold"},
        {CoolingComfortRelinquishReason::belowReleaseThreshold, "belowReleaseThreshold"},
        {CoolingComfortRelinquishReason::requiredTemperatureUnavailable, "requiredTemperatureUnavailable"},
    }};
static_assert(listsEveryCaseOnce(coolingComfortRelinquishReasonCases));

std::string_view rawValue(CoolingComfortRelinquishReason reason);

struct CoolingComfortDecision {
    struct Request {
        double demand;
        std::vector<std::string> reasonCodes;
        bool operator==(const Request& other) const = default;
    };
    struct Relinquish {
        CoolingComfortRelinquishReason reason;
        bool operator==(const Relinquish& other) const = default;
    };

    std::variant<Request, Relinquish> value;

    static CoolingComfortDecision request(double demand, std::vector<std::string> reasonCodes) {
        return {Request{demand, std::move(reasonCodes)}};
    }
    static CoolingComfortDecision relinquish(CoolingComfortRelinquishReason reason) {
        return {Relinquish{reason}};
    }

    const Request* requested() const { return std::get_if<Request>(&value); }
    const Relinquish* relinquished() const { return std::get_if<Relinquish>(&value); }

    bool operator==(const CoolingComfortDecision& other) const = default;
};

class CoolingComfortController {
public:
    explicit CoolingComfortController(CoolingComfortConfiguration configuration)
        : configuration_(configuration) {}

    // One decision at `now`. Without the required temperature the state is cleared and fan control is
    // given up; forced cooling requests 1; while engaged every call requests; when idle, a positive
    // deterministic demand or a candidate at or above the entry demand engages at once.
    CoolingComfortDecision evaluate(double candidateDemand, double deterministicDemand, bool forceCooling,
                                    bool requiredTemperatureAvailable, MonotonicInstant now);

    // Back to idle: no engagement, no last evaluation, last demand 0.
    void reset();

    bool isEngaged() const { return engagedAt_.has_value(); }
    const CoolingComfortConfiguration& configuration() const { return configuration_; }
    const std::optional<MonotonicInstant>& engagedAt() const { return engagedAt_; }
    const std::optional<MonotonicInstant>& lastEvaluatedAt() const { return lastEvaluatedAt_; }
    double lastDemand() const { return lastDemand_; }

    bool operator==(const CoolingComfortController& other) const = default;

private:
    CoolingComfortDecision updateEngaged(double candidate, MonotonicInstant now);
    void engage(double demand, MonotonicInstant now);

    CoolingComfortConfiguration configuration_;
    std::optional<MonotonicInstant> engagedAt_;
    std::optional<MonotonicInstant> lastEvaluatedAt_;
    double lastDemand_ = 0;
};

} // namespace orvella
