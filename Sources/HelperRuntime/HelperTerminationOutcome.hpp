// What the termination restore's result means for the log and the exit status.
#pragma once

#include <FanControlContracts/SystemControlRestoration.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <string>

namespace orvella {

struct HelperTerminationOutcome {
    // "rejected", "not_required", "apple_ownership_verified", "record_pending" or "hardware_fault".
    std::string text;
    // Notice when the system owns the fans for sure, critical otherwise.
    ThermalLogLevel level;
    // 0 only when the fans were left to the system.
    int exitStatus;

    static HelperTerminationOutcome of(const RestoreSystemControlResult& result);

    friend bool operator==(const HelperTerminationOutcome&, const HelperTerminationOutcome&) = default;
};

} // namespace orvella
