// The fan hardware of the machine the helper runs on.
#pragma once

#include <HelperRuntime/HelperAdapterBinding.hpp>

namespace orvella {

// The Mac16,5 fan-control adapter when this machine is one (on Linux: when the virtual Mac16,5 device
// answers), else no hardware.
HelperAdapterBinding machineAdapterBinding();

} // namespace orvella
