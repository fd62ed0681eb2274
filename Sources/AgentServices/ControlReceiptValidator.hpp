// Whether the helper's receipt is for the update the loop sent.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>

namespace orvella {

struct ControlReceiptValidator {
    // Same sequence and same demand; whether the helper raised the fans to its safety floor does not matter.
    bool matches(const ControlApplicationReceipt& receipt, const ControlUpdateRequest& request) const {
        return receipt.sequence == request.sequence && receipt.demand == request.demand;
    }
};

} // namespace orvella
