// Helpers shared by the runtime and the service.
#include <AgentRuntime/AgentRuntimeInternals.hpp>
#include <cstdlib>
#include <cxxabi.h>
#include <limits>
#include <memory>

namespace orvella {

std::uint64_t nextRevision(std::uint64_t revision) {
    // At the largest value the revision stays there instead of wrapping to zero, so a revision
    // never goes back: max yields max, 41 yields 42.
    return revision == std::numeric_limits<std::uint64_t>::max() ? revision : revision + 1;
}

DashboardSnapshot::Fields fieldsOf(const DashboardSnapshot& snapshot) {
    // Each member is read through its accessor; a member of Fields left out here would start from
    // its default, dropping that value from the rebuilt snapshot.
    return DashboardSnapshot::Fields{
        .revision = snapshot.revision(),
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
        .generatedAt = snapshot.generatedAt(),
    };
}

std::string qualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a buffer allocated with malloc, so std::free releases it when the
    // pointer leaves scope.
    std::unique_ptr<char, void (*)(void*)> demangled{
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free};
    // On a nonzero status or a null result, the raw mangled name is returned instead.
    return status == 0 && demangled ? std::string{demangled.get()} : std::string{type.name()};
}

void recordSetAside(EventLogging& logger, const TelemetryStore::SetAsideResult& aside,
                    const TelemetryStoreError& damage) {
    // Only the first outcome logs the damage description; the second logs just the name of the
    // file left aside.
    switch (aside.outcome) {
    case TelemetryStore::SetAsideOutcome::damagedFileMoved:
        logger.record(
            ThermalLogLevel::error, "agent.telemetry_store_set_aside",
            EventMetadata{{"error", damage.description()}, {"moved_to", aside.movedTo.filename().string()}});
        return;
    case TelemetryStore::SetAsideOutcome::otherFileLeftAside:
        logger.record(ThermalLogLevel::error, "agent.telemetry_store_other_file_left_aside",
                      EventMetadata{{"moved_to", aside.movedTo.filename().string()}});
        return;
    case TelemetryStore::SetAsideOutcome::nothingMoved:
        return;
    }
}

} // namespace orvella
