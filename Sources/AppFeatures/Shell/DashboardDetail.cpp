// The detail column's content rule and the fan-control guard.
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <QtCore/QCoreApplication>

namespace orvella {

DashboardDetail dashboardDetail(const DashboardViewModel::State& state, bool holdsSnapshot,
                                DashboardSection selectedSection) {
    // A held snapshot wins over the model's state, so the selected section stays on screen with
    // its last data even while the state is Unavailable after a failed refresh.
    if (holdsSnapshot) {
        return selectedSection;
    }
    // With no snapshot, the state's alternative alone picks the detail; any alternative other than
    // Connecting and Unavailable yields EmptyDashboardDetail.
    return std::visit(
        [](const auto& value) -> DashboardDetail {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, DashboardViewModel::State::Connecting>) {
                return DashboardPlaceholder{
                    QCoreApplication::translate("DashboardView", "Connecting to monitoring\u2026"),
                    QCoreApplication::translate("DashboardView", "The local agent is starting.")};
            } else if constexpr (std::is_same_v<Case, DashboardViewModel::State::Unavailable>) {
                // Only the title is translated here; the state's message is passed through
                // unchanged.
                return DashboardPlaceholder{
                    QCoreApplication::translate("DashboardView", "Monitoring is not active"), value.message};
            } else {
                return EmptyDashboardDetail{};
            }
        },
        state.value);
}

QString placeholderPrivacyLine() {
    return QCoreApplication::translate(
        "DashboardView", "Local only \u00B7 24-hour bounded history \u00B7 no network telemetry");
}

QString enableMonitoringTitle() {
    return QCoreApplication::translate("DashboardView", "Enable Monitoring");
}

// A null snapshot, or any cooling alternative other than Controllable, refuses the helper.
bool allowsFanControlService(const DashboardSnapshot* snapshot) {
    return snapshot != nullptr &&
           std::holds_alternative<CoolingCapability::Controllable>(snapshot->capability().cooling.value);
}

} // namespace orvella
