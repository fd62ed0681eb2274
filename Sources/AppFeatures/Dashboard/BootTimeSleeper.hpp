// Sleeps on CLOCK_BOOTTIME, which counts time asleep, delivered by the calling thread's Qt event loop.
#pragma once

#include <AppFeatures/Dashboard/ContinuousSleeping.hpp>

namespace orvella {

class BootTimeSleeper final : public ContinuousSleeping {
public:
    // Needs a Qt event loop on the calling thread. Throws std::system_error when no timer can be made.
    std::unique_ptr<Sleep> sleep(Duration duration, std::function<void()> woken) override;
};

} // namespace orvella
