// A fan's tachometer and target as the preflight read them, before anything was written.
#pragma once

#include <SMCWriteCandidate/Mac165FanChannel.hpp>

namespace orvella {

struct Mac165FanBaseline {
    Mac165FanChannel channel = Mac165FanChannel::fan0;
    float actualRPM = 0;
    float targetRPM = 0;
    friend bool operator==(const Mac165FanBaseline&, const Mac165FanBaseline&) = default;
};

} // namespace orvella
