// The fingerprint of a Mac16,5 at rest or under an override, and the ownership seen before an update.
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>
#include <SMCWriteCandidate/Mac165ContinuousAcquirePreflightReader.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165ContinuousOwnershipProbe.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <algorithm>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;

// Modes 0 and 3 both count as the system's control when judging ownership before an update.
bool automatic(std::uint8_t mode) {
    return mode == 0 || mode == 3;
}

} // namespace

// Unlike the acquirer's read, errors here propagate unconverted, and the session's attempt helper
// classifies them.
std::uint8_t Mac165ContinuousOwnershipProbe::readForceTest() {
    return Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest);
}

std::array<std::uint8_t, 2> Mac165ContinuousOwnershipProbe::readModes() {
    return {Mac165PhysicalPreflightReader::readMode(port_, Mac165FanChannel::fan0),
            Mac165PhysicalPreflightReader::readMode(port_, Mac165FanChannel::fan1)};
}

// Compares exactly against the profile's reported bounds, so a minimum or maximum that differs by
// any amount counts as a profile mismatch.
void Mac165ContinuousOwnershipProbe::validateBounds(Mac165FanChannel channel) {
    const auto expected = Mac165CandidateProfile::reportedBounds(channel);
    if (Mac165RegisterReads::readFloat(port_, minimumRegister(channel)) !=
            static_cast<float>(expected.minimumRPM) ||
        Mac165RegisterReads::readFloat(port_, maximumRegister(channel)) !=
            static_cast<float>(expected.maximumRPM)) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
}

// Checks run in order: fan count, then force-test and mode ranges, then each fan's bounds,
// tachometer and target. Mode 2, or anything above 3, is rejected.
Mac165ContinuousFingerprintOwnership Mac165ContinuousOwnershipProbe::inspectFingerprint() {
    if (Mac165RegisterReads::readByte(port_, Mac165SMCRegister::fanCount) !=
        Mac165CandidateProfile::fanCount) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    const auto forceTest = readForceTest();
    const auto modes = readModes();
    if (forceTest > 1 ||
        std::any_of(modes.begin(), modes.end(), [](auto mode) { return mode == 2 || mode > 3; })) {
        throw Failure(Failure::Kind::hardwareProfileMismatch);
    }
    for (const auto channel : allMac165FanChannels) {
        validateBounds(channel);
        const float actual = Mac165RegisterReads::readFloat(port_, actualRegister(channel));
        const float target = Mac165RegisterReads::readFloat(port_, targetRegister(channel));
        const auto maximum = static_cast<float>(Mac165CandidateProfile::reportedBounds(channel).maximumRPM);
        // The comparisons are negated so that a NaN reading fails as well as an out-of-range one.
        // Each tachometer is limited to 7221.25 rpm, and each target to that fan's reported
        // maximum.
        if (!(actual >= 0 && actual <= mac165PlausibleTachometerMaximumRPM) ||
            !(target >= 0 && target <= maximum)) {
            throw Failure(Failure::Kind::hardwareProfileMismatch);
        }
    }
    // For example, force-test 0 with modes {3, 1} is reported as overridePresent because one fan
    // is manual.
    const bool overridden = forceTest == 1 || std::find(modes.begin(), modes.end(), 1) != modes.end();
    return overridden ? Mac165ContinuousFingerprintOwnership::overridePresent
                      : Mac165ContinuousFingerprintOwnership::appleManaged;
}

Mac165ContinuousOwnershipObservation Mac165ContinuousOwnershipProbe::observe(bool expectedForceTest) {
    const auto forceTest = readForceTest();
    const auto modes = readModes();
    // No fan count, bounds or mode ranges are checked here. For example, force-test 0 with modes
    // {0, 3} is appleManaged.
    if (forceTest == 0 && automatic(modes[0]) && automatic(modes[1])) {
        return Mac165ContinuousOwnershipObservation::appleManaged;
    }
    // For example, modes {1, 1} with force-test 1 when 1 is expected is sessionOwned; force-test 0
    // with modes {1, 0}, or a force-test above 1, is inconsistent.
    if (modes[0] == 1 && modes[1] == 1 && forceTest == (expectedForceTest ? 1 : 0)) {
        return Mac165ContinuousOwnershipObservation::sessionOwned;
    }
    return Mac165ContinuousOwnershipObservation::inconsistent;
}

} // namespace orvella
