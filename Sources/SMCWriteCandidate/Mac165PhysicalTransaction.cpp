// The bounded upward test, step by step.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165PhysicalTransaction.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <algorithm>
#include <vector>

namespace orvella {

namespace {

using PhysicalFailure = Mac165PhysicalCandidateFailure;
namespace Budget = Mac165ControlTimingBudget;

// firmwareResult() is empty for every non-firmware kind, so those errors never compare equal to
// badCommand here.
bool isBadCommand(const Mac165SMCIOError& error) {
    return error.firmwareResult() == Mac165SMCFirmwareResult::badCommand;
}

// Register access inside the acquisition is either what was asked or an input/output failure.
template <typename Access> auto guarded(Access&& access) {
    // Rethrows a PhysicalFailure unchanged and turns anything else into ioFailure with no channel.
    // This keeps apply's contract of throwing only PhysicalFailure.
    try {
        return access();
    } catch (const PhysicalFailure&) {
        throw;
    } catch (...) {
        throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
    }
}

} // namespace

std::uint8_t Mac165PhysicalAcquisition::readMode(Mac165FanChannel channel) {
    return guarded([&] { return Mac165PhysicalPreflightReader::readMode(port_, channel); });
}

// Entered only after a direct manual-mode write answered badCommand. Force-test is switched on at
// most once per apply through the shared flag: it is written, must read back as 1, and then
// settles, so the second fan skips this step. Up to manualModeAttemptCount mode writes follow,
// with modeRetryNanoseconds between attempts.
void Mac165PhysicalAcquisition::forceTestFallback(Mac165FanChannel channel, bool& forceTestEnabled) {
    if (!forceTestEnabled) {
        guarded([&] { port_.write(Mac165SMCWriteOperation::setForceTest(true)); });
        if (guarded([&] { return Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest); }) !=
            1) {
            throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
        }
        forceTestEnabled = true;
        waiter_.wait(Budget::forceTestSettleNanoseconds);
    }
    for (std::int64_t attempt = 0; attempt < Budget::manualModeAttemptCount; ++attempt) {
        if (attempt > 0) {
            waiter_.wait(Budget::modeRetryNanoseconds);
        }
        try {
            port_.write(Mac165SMCWriteOperation::setMode(channel, Mac165FanMode::manual));
        } catch (const Mac165SMCIOError& error) {
            // badCommand means try again after the retry wait; any other controller error ends the
            // test at once as ioFailure.
            if (isBadCommand(error)) {
                continue;
            }
            throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
        } catch (...) {
            throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
        }
        // A write that is accepted but does not read back as manual (1) also uses up an attempt
        // and is retried.
        if (readMode(channel) == 1) {
            return;
        }
    }
    throw PhysicalFailure(PhysicalFailure::Kind::manualModeNotConfirmed, channel);
}

// On the direct path an accepted write must read back as mode 1 at once, with no retry. Only
// badCommand is routed to the force-test fallback.
void Mac165PhysicalAcquisition::acquireManualMode(Mac165FanChannel channel, bool& forceTestEnabled) {
    try {
        port_.write(Mac165SMCWriteOperation::setMode(channel, Mac165FanMode::manual));
    } catch (const Mac165SMCIOError& error) {
        if (!isBadCommand(error)) {
            throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
        }
        forceTestFallback(channel, forceTestEnabled);
        return;
    } catch (...) {
        throw PhysicalFailure(PhysicalFailure::Kind::ioFailure);
    }
    if (readMode(channel) != 1) {
        throw PhysicalFailure(PhysicalFailure::Kind::manualModeNotConfirmed, channel);
    }
}

void Mac165PhysicalAcquisition::apply(NormalizedDemand demand, std::span<const Mac165FanBaseline> preflight) {
    bool forceTestEnabled = false;
    for (const auto channel : allMac165FanChannels) {
        acquireManualMode(channel, forceTestEnabled);
    }
    // Both modes are read again after both fans were acquired. This catches a first fan that left
    // manual while the second was being acquired.
    for (const auto channel : allMac165FanChannels) {
        if (readMode(channel) != 1) {
            throw PhysicalFailure(PhysicalFailure::Kind::manualModeNotConfirmed, channel);
        }
    }
    // One target, mapped for fan0, is written to both fans. The preflight compared each fan's own
    // mapped value with its current target.
    const auto target = mapper_.target(demand, Mac165FanChannel::fan0);
    for (const auto channel : allMac165FanChannels) {
        guarded([&] { port_.write(Mac165SMCWriteOperation::setTarget(channel, target.rpm)); });
        // The readback must equal the written rpm exactly as a float; any difference fails that
        // channel.
        if (guarded([&] { return Mac165RegisterReads::readFloat(port_, targetRegister(channel)); }) !=
            static_cast<float>(target.rpm)) {
            throw PhysicalFailure(PhysicalFailure::Kind::targetReadbackMismatch, channel);
        }
    }
    // Each pass reads only the fans that have not yet risen above their preflight actual, and pass
    // 0 reads at once. For example, with tachometerObservationCount 3 there are reads at passes 0,
    // 1 and 2 with waits between them. After the third pass the first fan still pending is
    // reported.
    std::vector<Mac165FanChannel> pending(allMac165FanChannels.begin(), allMac165FanChannels.end());
    for (std::int64_t pass = 0;; ++pass) {
        std::vector<Mac165FanChannel> still;
        for (const auto channel : pending) {
            const auto baseline =
                std::find_if(preflight.begin(), preflight.end(),
                             [channel](const Mac165FanBaseline& b) { return b.channel == channel; });
            // A channel with no preflight baseline is treated as a profile mismatch.
            if (baseline == preflight.end()) {
                throw PhysicalFailure(PhysicalFailure::Kind::hardwareProfileMismatch);
            }
            const float reading =
                guarded([&] { return Mac165RegisterReads::readFloat(port_, actualRegister(channel)); });
            // The rise must be strict: a reading equal to the baseline keeps the fan pending.
            if (!(reading > baseline->actualRPM)) {
                still.push_back(channel);
            }
        }
        if (still.empty()) {
            return;
        }
        if (pass + 1 >= Budget::tachometerObservationCount) {
            throw PhysicalFailure(PhysicalFailure::Kind::tachometerResponseNotObserved, still.front());
        }
        waiter_.wait(Budget::tachometerObservationNanoseconds);
        pending = std::move(still);
    }
}

// Preflight failures happen before any write, so restoration is notRequired. metadataMismatch and
// malformedValue count as a hardware profile mismatch, and other errors as ioFailure. On success
// the fans stay in manual mode at the new target until restore() is called.
Mac165PhysicalCandidateResult Mac165PhysicalTransaction::apply(NormalizedDemand demand) {
    std::array<Mac165FanBaseline, 2> baselines{};
    try {
        baselines = preflight_.read(demand);
    } catch (const PhysicalFailure& failure) {
        return {
            Mac165PhysicalCandidateResult::Failed{failure, Mac165CandidateRestorationStatus::notRequired}};
    } catch (const Mac165SMCIOError& error) {
        const bool profile = error.kind() == Mac165SMCIOError::Kind::metadataMismatch ||
                             error.kind() == Mac165SMCIOError::Kind::malformedValue;
        return {Mac165PhysicalCandidateResult::Failed{
            PhysicalFailure(profile ? PhysicalFailure::Kind::hardwareProfileMismatch
                                    : PhysicalFailure::Kind::ioFailure),
            Mac165CandidateRestorationStatus::notRequired}};
    } catch (...) {
        return {Mac165PhysicalCandidateResult::Failed{PhysicalFailure(PhysicalFailure::Kind::ioFailure),
                                                      Mac165CandidateRestorationStatus::notRequired}};
    }
    std::optional<PhysicalFailure> failure;
    try {
        acquisition_.apply(demand, baselines);
    } catch (const PhysicalFailure& caught) {
        failure = caught;
    } catch (...) {
        failure = PhysicalFailure(PhysicalFailure::Kind::ioFailure);
    }
    // Restoration runs for every acquisition failure, even one raised before any write was
    // accepted.
    if (failure) {
        return {Mac165PhysicalCandidateResult::Failed{*failure, restoration_.restore()}};
    }
    return {Mac165PhysicalCandidateResult::ControlAppliedAndVerified{}};
}

} // namespace orvella
