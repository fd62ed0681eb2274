// Acquire request identifiers drawn at random.
#pragma once

#include <AgentServices/ControlRequestIDGenerating.hpp>

namespace orvella {

class UUIDControlRequestIDGenerator final : public ControlRequestIDGenerating {
public:
    // A fresh random UUID on every call.
    RequestID makeRequestID() override;
};

} // namespace orvella
