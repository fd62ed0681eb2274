// Snapshots as the agent stores them, one per sampling pass: the certified two-fan machine's readings
// (33 temperatures, 2 fans), 20 application impacts, an episode and forecasts, and empty histories.
#pragma once

#include "DashboardSnapshotSamples.hpp"

#include <DomainModels/DashboardSnapshot.hpp>
#include <cstdint>
#include <string>
#include <utility>

namespace orvella::test {

// Every field of a snapshot, to build a changed copy.
inline DashboardSnapshot::Fields fieldsOf(const DashboardSnapshot& snapshot) {
    return DashboardSnapshot::Fields{.revision = snapshot.revision(),
                                     .capability = snapshot.capability(),
                                     .host = snapshot.host(),
                                     .processImpacts = snapshot.processImpacts(),
                                     .episode = snapshot.episode(),
                                     .forecasts = snapshot.forecasts(),
                                     .signatureMatches = snapshot.signatureMatches(),
                                     .coolingPreviews = snapshot.coolingPreviews(),
                                     .customCoolingProfiles = snapshot.customCoolingProfiles(),
                                     .selectedCustomProfileID = snapshot.selectedCustomProfileID(),
                                     .notificationEvents = snapshot.notificationEvents(),
                                     .controlState = snapshot.controlState(),
                                     .history = snapshot.history(),
                                     .coolingHistory = snapshot.coolingHistory(),
                                     .generatedAt = snapshot.generatedAt()};
}

// The snapshot of one pass: its revision is the pass, its host sample and generation instant are the
// pass's, two seconds apart. The first impact's executable name may be replaced.
inline DashboardSnapshot storedSnapshot(std::uint64_t pass, std::string firstExecutable = {}) {
    static const DashboardSnapshot full = snapshot_samples::fullSnapshot(0, 20);
    auto fields = fieldsOf(full);
    fields.revision = pass;
    fields.host = snapshot_samples::hostSample(pass);
    fields.generatedAt = snapshot_samples::passInstant(pass);
    if (!firstExecutable.empty()) {
        const auto& identity = fields.processImpacts.front().identity;
        fields.processImpacts.front().identity =
            ProcessIdentity{ProcessIdentity::Fields{.pid = identity.pid(),
                                                    .startTimeSeconds = identity.startTimeSeconds(),
                                                    .startTimeMicroseconds = identity.startTimeMicroseconds(),
                                                    .executableName = std::move(firstExecutable),
                                                    .bundleIdentifier = identity.bundleIdentifier()}};
    }
    return DashboardSnapshot{std::move(fields)};
}

// The same snapshot with its host sample's wall time set, in seconds since 1970.
inline DashboardSnapshot storedSnapshotAt(std::uint64_t pass, double wallTimeSince1970) {
    auto fields = fieldsOf(storedSnapshot(pass));
    fields.host.wallTime = Date::fromTimeIntervalSince1970(wallTimeSince1970);
    return DashboardSnapshot{std::move(fields)};
}

} // namespace orvella::test
