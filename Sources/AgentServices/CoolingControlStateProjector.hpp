// The parts of the user's control state that follow from fixed rules: the state before the first
// evaluation and the blocker that explains why the agent does not drive the fans.
#pragma once

#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <cstdint>
#include <vector>

namespace orvella {

struct CoolingControlStateProjector {
    // Nothing evaluated yet and no helper known: macOS keeps the fans.
    static CoolingControlState initialState(CoolingProfile profile, std::uint64_t preferenceRevision);

    // At most one blocker. A machine that cannot be controlled is blocked whatever the profile; a
    // controllable one only when the preference needs the fans, by what stands in the helper's way.
    static std::vector<CoolingControlBlocker> blockers(const CoolingCapability& capability,
                                                       HelperProvisioningStatus helperStatus,
                                                       bool helperConfirmedActive,
                                                       bool requiresPhysicalControl);
};

} // namespace orvella
