// One target per fan.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateTarget.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>

namespace orvella {

struct Mac165ContinuousTargetSet {
    Mac165CandidateTarget fan0;
    Mac165CandidateTarget fan1;

    // Any channel other than fan0 selects fan1.
    Mac165CandidateTarget operator[](Mac165FanChannel channel) const {
        return channel == Mac165FanChannel::fan0 ? fan0 : fan1;
    }
    // Returns a reference, so a single fan's target can be replaced in place.
    Mac165CandidateTarget& operator[](Mac165FanChannel channel) {
        return channel == Mac165FanChannel::fan0 ? fan0 : fan1;
    }
    friend bool operator==(const Mac165ContinuousTargetSet&, const Mac165ContinuousTargetSet&) = default;
};

} // namespace orvella
