// The machine's fan hardware binding: the Mac16,5 adapter and its readiness.
#include <HelperRuntime/MachineAdapterBootstrap.hpp>
#include <Mac165HelperAdapter/Mac165HelperAdapterBootstrapFactory.hpp>

namespace orvella {

namespace {

// appleOwned and recoveryRequired map one to one. unavailable, and any value outside the three
// cases, fall through to unavailable.
HelperAdapterReadiness helperReadiness(Mac165HelperAdapterReadiness readiness) {
    switch (readiness) {
    case Mac165HelperAdapterReadiness::appleOwned:
        return HelperAdapterReadiness::appleOwned;
    case Mac165HelperAdapterReadiness::recoveryRequired:
        return HelperAdapterReadiness::recoveryRequired;
    case Mac165HelperAdapterReadiness::unavailable:
        break;
    }
    return HelperAdapterReadiness::unavailable;
}

} // namespace

HelperAdapterBinding machineAdapterBinding() {
    // Only the adapter is kept from what make() returns; a null adapter means no supported
    // hardware.
    auto adapter = Mac165HelperAdapterBootstrapFactory{}.make().adapter;
    if (!adapter) {
        // The unavailable binding has neither an adapter nor a readiness function.
        return HelperAdapterBinding::unavailable();
    }
    // The lambda holds its own copy of the shared_ptr, so the adapter outlives the binding.
    // Readiness is asked of the adapter on every call, never cached.
    return {adapter, [adapter] { return helperReadiness(adapter->readiness()); }};
}

} // namespace orvella
