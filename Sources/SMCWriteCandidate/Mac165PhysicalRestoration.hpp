// Gives both fans back to the system: modes automatic, targets cleared, force-test off, as far as the
// controller lets it; then watches until the system is seen in control or the checks run out.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165SMCWriteOperation.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <array>
#include <cstdint>

namespace orvella {

enum class Mac165CandidateRestorationStatus : std::uint8_t {
    // Nothing had been written, so nothing ran (set by callers, never returned by restore()).
    notRequired,
    // A check after the writes saw the system in control.
    candidatePostconditionObserved,
    // None of the checks saw it.
    unverified,
};

inline constexpr std::array<Mac165SMCWriteOperation, 5> mac165RestoringWrites{
    Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan0, Mac165FanMode::automatic),
    Mac165SMCWriteOperation::clearTarget(Mac165FanChannel::fan0),
    Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan1, Mac165FanMode::automatic),
    Mac165SMCWriteOperation::clearTarget(Mac165FanChannel::fan1),
    Mac165SMCWriteOperation::setForceTest(false),
};

class Mac165PhysicalRestoration {
public:
    Mac165PhysicalRestoration(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter)
        : port_(port), waiter_(waiter) {}

    // Never fails and never stops half-way: a write the controller refuses, or whose key information
    // differs from the register table, is skipped.
    Mac165CandidateRestorationStatus restore();

private:
    // Force-test 0 and each mode 0 or 3; targets and tachometers are not consulted.
    bool appleOwnershipObserved();

    Mac165TypedSMCPort& port_;
    Mac165CandidateWaiter& waiter_;
};

} // namespace orvella
