// Builds the engine's answers to an applied update.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>

namespace orvella {

struct ControlResultFactory {
    // The receipt names the demand the agent sent, also when the adapter raised it.
    ControlApplicationReceipt receipt(const ControlUpdateRequest& request,
                                      HardwareControlApplyResult applied) const {
        return ControlApplicationReceipt{.sequence = request.sequence,
                                         .demand = request.demand,
                                         .kind = applied == HardwareControlApplyResult::raisedToSafetyFloor
                                                     ? ControlApplicationKind::raisedToSafetyFloor
                                                     : ControlApplicationKind::applied};
    }

    UpdateControlResult committed(const ControlApplicationReceipt& receipt,
                                  LeaseDuration renewedLease) const {
        return receipt.kind == ControlApplicationKind::raisedToSafetyFloor
                   ? UpdateControlResult::raised(receipt, renewedLease)
                   : UpdateControlResult::applied(receipt, renewedLease);
    }
};

} // namespace orvella
