// Every pause of the fan write path goes through a waiter, so tests can move a hand-moved clock instead.
#pragma once

#include <cstdint>

namespace orvella {

class Mac165CandidateWaiter {
public:
    virtual ~Mac165CandidateWaiter() = default;
    // Blocks the calling thread for that long.
    virtual void wait(std::uint64_t nanoseconds) = 0;
};

// Sleeps the calling thread.
class Mac165ThreadWaiter final : public Mac165CandidateWaiter {
public:
    void wait(std::uint64_t nanoseconds) override;
};

} // namespace orvella
