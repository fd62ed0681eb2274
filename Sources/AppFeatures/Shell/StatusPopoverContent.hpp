// What the status item's popover says about one snapshot: the thermal state, who controls cooling, the
// hottest temperature, the CPU load and the application most associated with heat.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <QtCore/QString>
#include <optional>

namespace orvella {

struct StatusPopoverContent {
    QString thermalTitle;
    QString controlTitle;
    // The hottest present and finite reading, or "—".
    QString temperature;
    // The CPU load as a percentage, or "—".
    QString cpu;
    // The first process the agent lists, or "No heavy app".
    QString topApplication;

    friend bool operator==(const StatusPopoverContent&, const StatusPopoverContent&) = default;

    // Nothing without a snapshot: the popover then says that monitoring is unavailable.
    static std::optional<StatusPopoverContent> of(const DashboardSnapshot* snapshot);

    // The fixed texts of the popover, translated.
    static QString monitoringUnavailable();
    static QString openDashboard();
};

// Who controls cooling: "Control status unavailable" without a control state, "Cool Now" while a run is
// active, else the name of the profile in force (not the one requested).
QString controlTitle(const DashboardSnapshot& snapshot);

} // namespace orvella
