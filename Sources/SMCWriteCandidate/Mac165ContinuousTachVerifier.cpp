// Tachometer plausibility and direction.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165ContinuousAcquirePreflightReader.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTachVerifier.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;
namespace Budget = Mac165ControlTimingBudget;

// Linear search for the first baseline with this channel. It returns null when there is none; the
// direction check first treats such a fan as pending, then fails it as a profile mismatch.
const Mac165FanBaseline* baselineOf(std::span<const Mac165FanBaseline> baselines, Mac165FanChannel channel) {
    const auto found = std::find_if(baselines.begin(), baselines.end(),
                                    [channel](const Mac165FanBaseline& b) { return b.channel == channel; });
    return found == baselines.end() ? nullptr : &*found;
}

} // namespace

float Mac165ContinuousTachVerifier::readPlausibleTachometer(Mac165FanChannel channel) {
    float reading = 0;
    try {
        // The bits as read: a non-finite reading is judged implausible below, not malformed.
        reading = Mac165RegisterReads::readFloatBits(port_, actualRegister(channel));
    } catch (...) {
        // Any read error, whatever its type, becomes ioFailure, so callers only ever see
        // Mac165ContinuousControlFailure.
        throw Failure(Failure::Kind::ioFailure);
    }
    // NaN and negative readings fail here. The upper bound is inclusive, so a reading exactly at
    // the maximum passes.
    if (!std::isfinite(reading) || reading < 0 || reading > mac165PlausibleTachometerMaximumRPM) {
        throw Failure(Failure::Kind::tachometerValueImplausible, channel);
    }
    return reading;
}

void Mac165ContinuousTachVerifier::verifyPlausibility() {
    for (const auto channel : allMac165FanChannels) {
        readPlausibleTachometer(channel);
    }
}

void Mac165ContinuousTachVerifier::verifyInitialDirection(const Mac165ContinuousTargetSet& targets,
                                                          std::span<const Mac165FanBaseline> baselines) {
    std::vector<Mac165FanChannel> pending;
    for (const auto channel : allMac165FanChannels) {
        const auto* baseline = baselineOf(baselines, channel);
        // Exact float comparison. A fan whose baseline speed already equals its new target has no
        // direction to show: a baseline of 2000.0 with a target of 2000 is skipped, while a target
        // of 2001 is pending.
        if (baseline == nullptr || baseline->actualRPM != static_cast<float>(targets[channel].rpm)) {
            pending.push_back(channel);
        }
    }
    if (pending.empty()) {
        verifyPlausibility();
        return;
    }
    // Once any fan is pending, only pending fans are read; the others get no plausibility check on
    // this path. Passes count from 0, so failure comes after count readings and count−1 waits,
    // with no wait after the last reading.
    for (std::int64_t pass = 0;; ++pass) {
        std::vector<Mac165FanChannel> still;
        for (const auto channel : pending) {
            const auto* baseline = baselineOf(baselines, channel);
            if (baseline == nullptr) {
                throw Failure(Failure::Kind::hardwareProfileMismatch);
            }
            const float reading = readPlausibleTachometer(channel);
            const bool rising = static_cast<float>(targets[channel].rpm) > baseline->actualRPM;
            // A fan counts as moved only when the reading is strictly past its baseline in the
            // target's direction. A reading equal to the baseline counts as not moved.
            const bool moved = rising ? reading > baseline->actualRPM : reading < baseline->actualRPM;
            if (!moved) {
                still.push_back(channel);
            }
        }
        if (still.empty()) {
            return;
        }
        if (pass + 1 >= Budget::tachometerObservationCount) {
            // Only the first fan still pending, in channel order, is named in the failure.
            throw Failure(Failure::Kind::tachometerDirectionNotObserved, still.front());
        }
        waiter_.wait(Budget::tachometerObservationNanoseconds);
        // A fan that has moved once is not read again in later passes.
        pending = std::move(still);
    }
}

} // namespace orvella
