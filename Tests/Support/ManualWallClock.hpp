// A wall clock that tests set and move by hand; safe to read and move from several threads.
#pragma once

#include <RuntimePrimitives/WallClock.hpp>
#include <mutex>

namespace orvella::test {

class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(WallClockTime initial = {}) : value_(initial) {}

    WallClockTime now() const override {
        std::lock_guard guard(lock_);
        return value_;
    }
    void set(WallClockTime value) {
        std::lock_guard guard(lock_);
        value_ = value;
    }
    // Any duration, also backwards: the wall clock may be set back.
    void advance(std::chrono::system_clock::duration by) {
        std::lock_guard guard(lock_);
        value_ += by;
    }

private:
    mutable std::mutex lock_;
    WallClockTime value_;
};

} // namespace orvella::test
