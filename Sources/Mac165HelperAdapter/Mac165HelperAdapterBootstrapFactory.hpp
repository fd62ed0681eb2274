// Makes the helper's Mac16,5 adapter at start, or answers that this machine has no fan write path.
#pragma once

#include <Mac165HelperAdapter/Mac165ContinuousSessionBuilding.hpp>
#include <Mac165HelperAdapter/Mac165FanControlHardwareAdapter.hpp>
#include <Mac165HelperAdapter/Mac165RuntimeContextFactory.hpp>
#include <cstdint>
#include <memory>

namespace orvella {

enum class Mac165HelperAdapterAvailability : std::uint8_t { initialized, unavailable };

struct Mac165HelperAdapterBootstrapResult {
    // Absent when unavailable.
    std::shared_ptr<Mac165FanControlHardwareAdapter> adapter;

    Mac165HelperAdapterAvailability availability() const {
        return adapter ? Mac165HelperAdapterAvailability::initialized
                       : Mac165HelperAdapterAvailability::unavailable;
    }
};

class Mac165HelperAdapterBootstrapFactory {
public:
    // The running machine's facts and the live session.
    Mac165HelperAdapterBootstrapFactory();
    Mac165HelperAdapterBootstrapFactory(Mac165RuntimeContextFactory contextFactory,
                                        std::shared_ptr<Mac165ContinuousSessionBuilding> sessionBuilder);

    // Never fails: unreadable facts, another model or architecture, or no controller give unavailable
    // (without opening the controller for the first two). The system's release is not looked at here.
    Mac165HelperAdapterBootstrapResult make();

private:
    Mac165RuntimeContextFactory contextFactory_;
    std::shared_ptr<Mac165ContinuousSessionBuilding> sessionBuilder_;
};

} // namespace orvella
