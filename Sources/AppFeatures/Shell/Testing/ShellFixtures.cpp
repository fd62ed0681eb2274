// The shell's snapshots.
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <utility>

namespace orvella::test {

// Builds a new snapshot field by field: a field set in `changes` replaces the snapshot's, and
// every other field, including those `SnapshotChanges` has no entry for (host, impacts, episode,
// forecasts, matches, previews, selected profile, time), is copied. For example, changes holding
// only `.revision = 7` give the same snapshot at revision 7.
DashboardSnapshot changed(const DashboardSnapshot& snapshot, SnapshotChanges changes) {
    // Cooling and operating system both live in this one capability record, so it is copied whole
    // and then patched, keeping whichever of the two is not replaced.
    CapabilitySnapshot capability = snapshot.capability();
    if (changes.capability) {
        // `changes` is taken by value, so its contents can be moved out rather than copied.
        capability.cooling = std::move(*changes.capability);
    }
    if (changes.operatingSystem) {
        capability.operatingSystem = std::move(*changes.operatingSystem);
    }
    // `controlState` is an optional of an optional: an unset outer value keeps the snapshot's
    // state, while an outer value holding `std::nullopt` clears it.
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = changes.revision.value_or(snapshot.revision()),
        .capability = std::move(capability),
        .host = snapshot.host(),
        .processImpacts = snapshot.processImpacts(),
        .episode = snapshot.episode(),
        .forecasts = snapshot.forecasts(),
        .signatureMatches = snapshot.signatureMatches(),
        .coolingPreviews = snapshot.coolingPreviews(),
        .customCoolingProfiles = changes.customCoolingProfiles.value_or(snapshot.customCoolingProfiles()),
        .selectedCustomProfileID = snapshot.selectedCustomProfileID(),
        .notificationEvents = changes.notificationEvents.value_or(snapshot.notificationEvents()),
        .controlState = changes.controlState.value_or(snapshot.controlState()),
        .history = changes.history.value_or(snapshot.history()),
        .coolingHistory = changes.coolingHistory.value_or(snapshot.coolingHistory()),
        .generatedAt = snapshot.generatedAt(),
    }};
}

// Combines three fixtures: forecasts, signature matches and time come from the overview snapshot,
// host history from the busy one, and the custom profiles from the cooling machine. It then lays
// the remaining fields on through `changed`.
DashboardSnapshot typicalShellSnapshot(double end) {
    const DashboardSnapshot base = nominalOverviewSnapshot(end, 0);
    // 600 samples, 60 seconds apart, span 36 000 s, which is the ten hours of history ending at
    // `end` that the header describes.
    const DashboardSnapshot busy = busyHistorySnapshot(600, 60, end);
    // Only this machine's custom cooling profiles are taken from it.
    const auto machine = cooling_testing::makeSnapshot(cooling_testing::typicalMachine());
    // The built snapshot gets the OS identity, the control state, the busy cooling history and the
    // profiles laid on top; every other field stays as `snapshot(...)` made it.
    return changed(
        snapshot({.thermalState = ProductThermalState::fair,
                  .temperatures = {reading("CPU die", 72.5), reading("GPU", 61.0), reading("SSD", 44.2)},
                  .fans = {fan(0, 2430), fan(1, 2510)},
                  .cpuUsage = 0.424,
                  .forecasts = base.forecasts(),
                  .impacts = rankedImpacts(7),
                  .matches = base.signatureMatches(),
                  .generatedAt = base.generatedAt().rawValue(),
                  .history = busy.history()}),
        {.operatingSystem = OperatingSystemIdentity{.version = "15.5", .build = "24F74"},
         .controlState = cooling_testing::makeState({}),
         .coolingHistory = busy.coolingHistory(),
         .customCoolingProfiles = machine.customCoolingProfiles()});
}

} // namespace orvella::test
