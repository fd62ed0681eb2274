// The fan hardware of the machine the helper runs on.
#pragma once

#include <HelperRuntime/HelperAdapterBinding.hpp>

namespace orvella {

// No fan write path is built into this helper yet: every machine is one without supported hardware.
HelperAdapterBinding machineAdapterBinding();

} // namespace orvella
