// Makes the live continuous session; the only step of the bootstrap that opens the controller.
#pragma once

#include <SMCWriteCandidate/Mac165ContinuousSessionControlling.hpp>
#include <memory>

namespace orvella {

class Mac165ContinuousSessionBuilding {
public:
    virtual ~Mac165ContinuousSessionBuilding() = default;
    // Throws when no session can be made (for example when the controller cannot be opened).
    virtual std::unique_ptr<Mac165ContinuousSessionControlling> makeSession() = 0;
};

// A session over the device's controller socket that sleeps for its waits.
class LiveMac165ContinuousSessionBuilder final : public Mac165ContinuousSessionBuilding {
public:
    std::unique_ptr<Mac165ContinuousSessionControlling> makeSession() override;
};

} // namespace orvella
