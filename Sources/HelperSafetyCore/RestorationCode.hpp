// The snake_case text by which the helper's log names a restoration outcome.
#pragma once

#include <FanControlContracts/RestorationResult.hpp>
#include <string>

namespace orvella {

// "not_required", "apple_ownership_verified", "apple_ownership_verified_record_pending", or
// "hardware_fault_" followed by the fault's case name.
std::string restorationCode(const RestorationResult& result);

// Whether the system's ownership is settled: nothing needed restoring, or it was verified and recorded.
bool restorationIsComplete(const RestorationResult& result);

} // namespace orvella
