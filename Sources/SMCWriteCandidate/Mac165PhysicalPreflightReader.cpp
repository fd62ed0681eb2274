// The upward test's preflight and the checked mode read.
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>
#include <SMCWriteCandidate/Mac165PhysicalCandidateFailure.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>

namespace orvella {

namespace {

using PhysicalFailure = Mac165PhysicalCandidateFailure;

} // namespace

// Static, so the restoration and the acquisition can read a mode through any port without a reader
// of their own. The channel's mode register is decoded as one checked byte.
std::uint8_t Mac165PhysicalPreflightReader::readMode(Mac165TypedSMCPort& port, Mac165FanChannel channel) {
    return Mac165RegisterReads::readByte(port, modeRegister(channel));
}

// Reads only, and the first failing check throws. Baselines come back only when both fans pass
// every check, in this order: fan count, force-test, then each fan's mode, bounds, readings and
// upward margin.
std::array<Mac165FanBaseline, 2> Mac165PhysicalPreflightReader::read(NormalizedDemand demand) {
    if (Mac165RegisterReads::readByte(port_, Mac165SMCRegister::fanCount) !=
        Mac165CandidateProfile::fanCount) {
        throw PhysicalFailure(PhysicalFailure::Kind::hardwareProfileMismatch);
    }
    if (Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest) != 0) {
        throw PhysicalFailure(PhysicalFailure::Kind::appleOwnershipPreconditionFailed);
    }
    std::array<Mac165FanBaseline, 2> baselines{};
    for (const auto channel : allMac165FanChannels) {
        const auto mode = readMode(port_, channel);
        // 0 and 3 are the mode values counted as automatic. The restoration's ownership check
        // accepts the same pair.
        if (mode != 0 && mode != 3) {
            throw PhysicalFailure(PhysicalFailure::Kind::appleOwnershipPreconditionFailed);
        }
        const auto bounds = Mac165CandidateProfile::reportedBounds(channel);
        const float minimum = Mac165RegisterReads::readFloat(port_, minimumRegister(channel));
        const float maximum = Mac165RegisterReads::readFloat(port_, maximumRegister(channel));
        // The bounds are written as negated comparisons, so a NaN reading fails them, because
        // every comparison with NaN is false. The bounds must also equal the profile's values
        // exactly as floats.
        if (!(minimum >= 0 && maximum >= 0) || minimum != static_cast<float>(bounds.minimumRPM) ||
            maximum != static_cast<float>(bounds.maximumRPM)) {
            throw PhysicalFailure(PhysicalFailure::Kind::hardwareProfileMismatch);
        }
        const float actual = Mac165RegisterReads::readFloat(port_, actualRegister(channel));
        const float target = Mac165RegisterReads::readFloat(port_, targetRegister(channel));
        if (!(actual >= 0 && target >= 0)) {
            throw PhysicalFailure(PhysicalFailure::Kind::hardwareProfileMismatch);
        }
        // Upward only: the fan runs at or below its target, and the new target lies above both.
        const auto mapped = static_cast<float>(mapper_.target(demand, channel).rpm);
        // For example, actual 1200, target 1300 and mapped 2000 pass. Actual 1350 against target
        // 1300 fails, and so does a mapped value of 1300 equal to the target.
        if (!(actual <= target && target < mapped)) {
            throw PhysicalFailure(PhysicalFailure::Kind::upwardOnlyPreconditionFailed, channel);
        }
        // indexOf puts each baseline in its channel's slot, whatever order allMac165FanChannels
        // lists them in.
        baselines[indexOf(channel)] = {channel, actual, target};
    }
    return baselines;
}

} // namespace orvella
