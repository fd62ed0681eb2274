// Where new session identifiers come from.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>

namespace orvella {

class SessionIDGenerating {
public:
    virtual ~SessionIDGenerating() = default;
    virtual SessionID makeSessionID() = 0;
};

} // namespace orvella
