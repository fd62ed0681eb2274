// Classifies, without writing, who drives the fans: the system, this session, or neither clearly.
#pragma once

#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <array>
#include <cstdint>

namespace orvella {

enum class Mac165ContinuousFingerprintOwnership : std::uint8_t { appleManaged, overridePresent };

enum class Mac165ContinuousOwnershipObservation : std::uint8_t { appleManaged, sessionOwned, inconsistent };

// Both operations throw Mac165ContinuousControlFailure, or Mac165SMCIOError unconverted.
class Mac165ContinuousOwnershipProbe {
public:
    explicit Mac165ContinuousOwnershipProbe(Mac165TypedSMCPort& port) : port_(port) {}

    // Checks the whole controller against the Mac16,5 (hardwareProfileMismatch otherwise): an override
    // is present when force-test is on or a fan is manual.
    Mac165ContinuousFingerprintOwnership inspectFingerprint();
    // Force-test and modes only: the system's, the session's (every mode manual and force-test as
    // expected), or inconsistent.
    Mac165ContinuousOwnershipObservation observe(bool expectedForceTest);

private:
    std::uint8_t readForceTest();
    std::array<std::uint8_t, 2> readModes();
    void validateBounds(Mac165FanChannel channel);

    Mac165TypedSMCPort& port_;
};

} // namespace orvella
