// The acquisition's read-only preflight.
#include <SMCWriteCandidate/Mac165ContinuousAcquirePreflightReader.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;

} // namespace

// Fan count is read first, so a machine with another count fails as hardwareProfileMismatch before
// forceTest is read; any nonzero forceTest byte means ownership is not the system's.
void Mac165ContinuousAcquirePreflightReader::validateGlobalState() {
    if (Mac165RegisterReads::readByte(port_, Mac165SMCRegister::fanCount) !=
        Mac165CandidateProfile::fanCount) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    if (Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest) != 0) {
        throw Failure(Failure::Kind::appleOwnershipPreconditionFailed);
    }
}

// Both bounds must equal the profile's 1350 and 5777 exactly, and the profile's values are what is
// returned.
Mac165ReportedFanBounds Mac165ContinuousAcquirePreflightReader::validatedBounds(Mac165FanChannel channel) {
    const auto expected = Mac165CandidateProfile::reportedBounds(channel);
    const float minimum = Mac165RegisterReads::readFloat(port_, minimumRegister(channel));
    const float maximum = Mac165RegisterReads::readFloat(port_, maximumRegister(channel));
    // The >= 0 test also fails for NaN, so a NaN bound counts as a mismatch too.
    if (!(minimum >= 0 && maximum >= 0) || minimum != static_cast<float>(expected.minimumRPM) ||
        maximum != static_cast<float>(expected.maximumRPM)) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    return expected;
}

Mac165ContinuousFanPreflight Mac165ContinuousAcquirePreflightReader::readFan(Mac165FanChannel channel,
                                                                             NormalizedDemand demand) {
    const auto mode = Mac165PhysicalPreflightReader::readMode(port_, channel);
    // Any mode other than 0 or 3 is refused before the fan's bounds are read.
    if (mode != 0 && mode != 3) {
        throw Failure(Failure::Kind::appleOwnershipPreconditionFailed);
    }
    const auto bounds = validatedBounds(channel);
    const float actual = Mac165RegisterReads::readFloat(port_, actualRegister(channel));
    // Fails for NaN as well as for negative readings.
    if (!(actual >= 0)) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    // Only this failure names the channel it happened on.
    if (actual > mac165PlausibleTachometerMaximumRPM) {
        throw Failure(Failure::Kind::tachometerValueImplausible, channel);
    }
    const float target = Mac165RegisterReads::readFloat(port_, targetRegister(channel));
    // A target above the reported maximum, 5777, is refused, as is a negative or NaN one.
    if (!(target >= 0) || target > static_cast<float>(bounds.maximumRPM)) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    // The first write never asks a fan to run slower than it runs, or is targeted, now.
    const double level =
        std::min<double>(std::ceil(static_cast<double>(std::max(actual, target))), bounds.maximumRPM);
    // The level lies between 0 and the maximum, so it fits in 16 bits.
    const auto current = static_cast<std::uint16_t>(level);
    // The first target is the larger of the mapped target and the current level; the flag is true
    // when the mapping asked for less. With a current level of 2101, a mapped 1900 gives 2101 and
    // true, and a mapped 3000 gives 3000 and false.
    const auto mapped = mapper_.target(demand, channel);
    return {
        {channel, actual, target}, std::max(mapped, Mac165CandidateTarget{current}), mapped.rpm < current};
}

} // namespace orvella
