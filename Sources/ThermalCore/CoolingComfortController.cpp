// The comfort controller's engagement, hold, down ramp and step rules.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/CoolingComfortController.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {
namespace {

// A non-finite value takes the fallback as given, unclamped, while a finite one is clamped:
// unitOr(1.7, 0.1) is 1 and unitOr(NaN, 0.1) is 0.1.
double unitOr(double value, double fallback) {
    return std::isfinite(value) ? clamped(value, 0.0, 1.0) : fallback;
}

double nonNegativeOr(double value, double fallback) {
    return std::isfinite(value) ? std::max(value, 0.0) : fallback;
}

// Demand that is not a number counts as no demand at all.
double demandWithinUnit(double value) {
    return unitOr(value, 0.0);
}

double secondsBetween(MonotonicInstant earlier, MonotonicInstant later) {
    return later.durationSince(earlier).inSeconds();
}

} // namespace

CoolingComfortConfiguration::CoolingComfortConfiguration(double entryDemand, double exitDemand,
                                                         double minimumHoldSeconds,
                                                         double maximumDownRatePerSecond,
                                                         double decisionEpsilon)
    : entryDemand(unitOr(entryDemand, 0.1)), exitDemand(unitOr(exitDemand, 0.04)),
      minimumHoldSeconds(nonNegativeOr(minimumHoldSeconds, 30)),
      maximumDownRatePerSecond(nonNegativeOr(maximumDownRatePerSecond, 0.04)),
      decisionEpsilon(unitOr(decisionEpsilon, 0.015)) {
    // The fields need this-> because the parameters shadow them; entry 0.1 with exit 0.2 ends with
    // exit 0.1.
    if (this->exitDemand > this->entryDemand) {
        this->exitDemand = this->entryDemand;
    }
}

std::string_view rawValue(CoolingComfortRelinquishReason reason) {
    return rawValueIn(coolingComfortRelinquishReasonCases, reason);
}

CoolingComfortDecision CoolingComfortController::evaluate(double candidateDemand, double deterministicDemand,
                                                          bool forceCooling,
                                                          bool requiredTemperatureAvailable,
                                                          MonotonicInstant now) {
    // Clearing first means that when the temperature comes back the controller is idle and must
    // meet the entry demand again, with no hold left over.
    if (!requiredTemperatureAvailable) {
        reset();
        return CoolingComfortDecision::relinquish(
            CoolingComfortRelinquishReason::requiredTemperatureUnavailable);
    }
    const double candidate = demandWithinUnit(candidateDemand);
    if (forceCooling) {
        // An earlier engagement time is kept, so the hold still counts from the first engagement;
        // last demand 1 makes the demand ramp down from 1 once forcing stops instead of dropping
        // at once.
        if (!engagedAt_) {
            engagedAt_ = now;
        }
        lastDemand_ = 1;
        lastEvaluatedAt_ = now;
        return CoolingComfortDecision::request(1, {"comfort_force_bypass"});
    }
    // While engaged only updateEngaged decides; the deterministic demand and the entry threshold
    // are no longer looked at.
    if (engagedAt_) {
        return updateEngaged(candidate, now);
    }
    // Engages even below the entry demand and requests the candidate, not the deterministic value:
    // candidate 0.02 with deterministic 0.5 requests 0.02, then keeps requesting through the hold
    // time.
    if (std::isfinite(deterministicDemand) && deterministicDemand > 0) {
        engage(candidate, now);
        return CoolingComfortDecision::request(candidate, {"deterministic_temperature_bypass"});
    }
    if (candidate >= configuration_.entryDemand) {
        engage(candidate, now);
        return CoolingComfortDecision::request(candidate, {"comfort_engagement"});
    }
    return CoolingComfortDecision::relinquish(CoolingComfortRelinquishReason::belowEngagementThreshold);
}

void CoolingComfortController::reset() {
    engagedAt_.reset();
    lastEvaluatedAt_.reset();
    lastDemand_ = 0;
}

void CoolingComfortController::engage(double demand, MonotonicInstant now) {
    engagedAt_ = now;
    lastDemand_ = demand;
    lastEvaluatedAt_ = now;
}

CoolingComfortDecision CoolingComfortController::updateEngaged(double candidate, MonotonicInstant now) {
    const double last = lastDemand_;
    const bool belowExit = candidate <= configuration_.exitDemand;
    // Release needs both a candidate at or below exit and the hold measured from engagement, not
    // from the last call; either alone keeps the request going.
    if (belowExit && secondsBetween(*engagedAt_, now) >= configuration_.minimumHoldSeconds) {
        reset();
        return CoolingComfortDecision::relinquish(CoolingComfortRelinquishReason::belowReleaseThreshold);
    }

    std::vector<std::string> reasons;
    if (belowExit) {
        reasons.emplace_back("comfort_minimum_hold");
    }
    double demand = candidate;
    // Only falls are rate-limited and rises pass straight through: last 0.6, candidate 0.2, 5 s
    // since the last call at 0.04 per second gives max(0.2, 0.4) = 0.4 with comfort_down_ramp.
    if (candidate < last) {
        const double elapsed = lastEvaluatedAt_ ? secondsBetween(*lastEvaluatedAt_, now) : 0.0;
        demand = std::max(candidate, last - elapsed * configuration_.maximumDownRatePerSecond);
        if (demand > candidate) {
            reasons.emplace_back("comfort_down_ramp");
        }
    }
    // Applied after the ramp, so a small ramp step is held too: last 0.5, 0.2 s at 0.04 per second
    // gives 0.492, within 0.015, so 0.5 stays with both codes.
    if (std::fabs(demand - last) < configuration_.decisionEpsilon) {
        demand = last;
        reasons.emplace_back("comfort_epsilon");
    }
    demand = demandWithinUnit(demand);
    lastDemand_ = demand;
    // The next ramp step counts only the time since this call.
    lastEvaluatedAt_ = now;
    return CoolingComfortDecision::request(demand, std::move(reasons));
}

} // namespace orvella
