// Snapshots as the agent stores them, one per sampling pass: the certified two-fan machine's readings
// (33 temperatures, 2 fans), 20 application impacts, an episode and forecasts, and empty histories.
#pragma once

#include "DashboardSnapshotSamples.hpp"

#include <DomainModels/DashboardSnapshot.hpp>
#include <cstdint>
#include <string>
#include <utility>

namespace orvella::test {

// The snapshot of one pass: its revision is the pass, its host sample and generation instant are the
// pass's, two seconds apart. The first impact's executable name may be replaced.
inline DashboardSnapshot storedSnapshot(std::uint64_t pass, std::string firstExecutable = {}) {
    const DashboardSnapshot full = snapshot_samples::fullSnapshot(0, 20);
    auto impacts = full.processImpacts();
    if (!firstExecutable.empty()) {
        const auto& identity = impacts.front().identity;
        impacts.front().identity =
            ProcessIdentity(identity.pid(), identity.startTimeSeconds(), identity.startTimeMicroseconds(),
                            std::move(firstExecutable), identity.bundleIdentifier());
    }
    return DashboardSnapshot(pass, full.capability(), snapshot_samples::hostSample(pass), std::move(impacts),
                             full.episode(), full.forecasts(), full.signatureMatches(),
                             full.coolingPreviews(), full.customCoolingProfiles(),
                             full.selectedCustomProfileID(), full.notificationEvents(), full.controlState(),
                             {}, {}, snapshot_samples::passInstant(pass));
}

// The same snapshot with its host sample's wall time set, in seconds since 1970.
inline DashboardSnapshot storedSnapshotAt(std::uint64_t pass, double wallTimeSince1970) {
    const DashboardSnapshot base = storedSnapshot(pass);
    HostSample host = base.host();
    host.wallTime = Date::fromTimeIntervalSince1970(wallTimeSince1970);
    return DashboardSnapshot(base.revision(), base.capability(), std::move(host), base.processImpacts(),
                             base.episode(), base.forecasts(), base.signatureMatches(),
                             base.coolingPreviews(), base.customCoolingProfiles(),
                             base.selectedCustomProfileID(), base.notificationEvents(), base.controlState(),
                             {}, {}, base.generatedAt());
}

} // namespace orvella::test
