// What the dashboard window's detail column shows: a placeholder while the app has no snapshot, else the
// screen of the selected section. A snapshot the model still holds wins over a failed or pending fetch,
// so the last screen stays on show with its old data.
#pragma once

#include <AppFeatures/Dashboard/DashboardSection.hpp>
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <QtCore/QString>
#include <variant>

namespace orvella {

struct DashboardPlaceholder {
    QString title;
    // Shown as given: the model's message is not looked up again.
    QString message;

    friend bool operator==(const DashboardPlaceholder&, const DashboardPlaceholder&) = default;
};

// Nothing at all: the model is ready but holds no snapshot.
struct EmptyDashboardDetail {
    friend bool operator==(const EmptyDashboardDetail&, const EmptyDashboardDetail&) = default;
};

using DashboardDetail = std::variant<DashboardPlaceholder, DashboardSection, EmptyDashboardDetail>;

// "Connecting to monitoring…" while connecting, "Monitoring is not active" with the state's message when
// unavailable, nothing when ready; the selected section whenever a snapshot is held.
DashboardDetail dashboardDetail(const DashboardViewModel::State& state, bool holdsSnapshot,
                                DashboardSection selectedSection);

// The placeholder's fixed lines, translated.
QString placeholderPrivacyLine();
QString enableMonitoringTitle();

// Whether the window may register the fan-control helper: only when the snapshot at hand says the Mac's
// fans can be controlled. Read when the button is pressed, never when the view was built.
bool allowsFanControlService(const DashboardSnapshot* snapshot);

} // namespace orvella
