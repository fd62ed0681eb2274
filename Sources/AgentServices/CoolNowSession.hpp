// A running Cool Now request: how long it was asked for, when it ends and what it hands back to.
#pragma once

#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

struct CoolNowSession {
    CoolNowDuration duration;
    MonotonicInstant deadline;
    // The requested profile the preference falls back to when the session ends; kept equal to the
    // requested profile while the session runs.
    CoolingProfile returnProfile;

    // A session started at `now`: its deadline is now plus the duration, saturating at the largest instant.
    static CoolNowSession starting(CoolNowDuration duration, MonotonicInstant now,
                                   CoolingProfile returnProfile);

    // What the user sees at `now`: none from the deadline on; otherwise the whole seconds left, a started
    // second counted as a whole one, never more than the duration.
    std::optional<CoolNowStatus> status(MonotonicInstant now) const;

    friend bool operator==(const CoolNowSession&, const CoolNowSession&) = default;
};

} // namespace orvella
