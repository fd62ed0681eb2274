// The source of acquire request identifiers, one per acquire.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>

namespace orvella {

class ControlRequestIDGenerating {
public:
    virtual ~ControlRequestIDGenerating() = default;
    virtual RequestID makeRequestID() = 0;
};

} // namespace orvella
