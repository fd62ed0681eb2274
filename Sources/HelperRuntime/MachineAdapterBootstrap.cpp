// The machine's fan hardware binding.
#include <HelperRuntime/MachineAdapterBootstrap.hpp>

namespace orvella {

HelperAdapterBinding machineAdapterBinding() {
    return HelperAdapterBinding::unavailable();
}

} // namespace orvella
