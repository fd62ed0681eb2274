// The popover's texts.
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Shell/StatusPopoverContent.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

std::optional<StatusPopoverContent> StatusPopoverContent::of(const DashboardSnapshot* snapshot) {
    // No snapshot gives no content; the popover then shows monitoringUnavailable().
    if (snapshot == nullptr) {
        return std::nullopt;
    }
    const HostSample& host = snapshot->host();
    const auto& impacts = snapshot->processImpacts();
    // Each field is formatted on its own, and missing readings are left to the formatters. The top
    // application is the first entry of processImpacts, in the agent's order, named through
    // displayedName; an empty list gives "No heavy app".
    return StatusPopoverContent{
        .thermalTitle = PresentationFormatters::thermalTitle(host.thermalState),
        .controlTitle = orvella::controlTitle(*snapshot),
        .temperature = PresentationFormatters::temperature(maximumTemperature(host)),
        .cpu = PresentationFormatters::percentage(host.cpuUsage.value()),
        .topApplication = impacts.empty() ? QCoreApplication::translate("StatusPopoverView", "No heavy app")
                                          : displayedName(impacts.front().identity.executableName()),
    };
}

// Checked in order: a missing control state first, then an active Cool Now run, which hides any
// profile, and last the name of the effective profile.
QString controlTitle(const DashboardSnapshot& snapshot) {
    const auto& controlState = snapshot.controlState();
    if (!controlState) {
        return QCoreApplication::translate("StatusPopoverView", "Control status unavailable");
    }
    if (controlState->coolNow()) {
        return QCoreApplication::translate("StatusPopoverView", "Cool Now");
    }
    return PresentationFormatters::coolingProfile(controlState->effectiveProfile());
}

QString StatusPopoverContent::monitoringUnavailable() {
    return QCoreApplication::translate("StatusPopoverView", "Monitoring unavailable");
}

QString StatusPopoverContent::openDashboard() {
    return QCoreApplication::translate("StatusPopoverView", "Open Dashboard");
}

} // namespace orvella
