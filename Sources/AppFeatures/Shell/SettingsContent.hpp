// The settings screen's groups and the texts it builds from its inputs: which groups a Mac gets, the
// monitoring button for each state, and the "version (build)" lines.
#pragma once

#include <AppFeatures/Product/ProductInformation.hpp>
#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/OperatingSystemIdentity.hpp>
#include <QtCore/QString>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvella {

enum class SettingsGroup : std::uint8_t {
    monitoring,
    fanControl,
    menuBar,
    diagnostics,
    privacy,
    aboutThisMac,
    aboutOrvella,
    legal,
};

inline constexpr std::array<SettingsGroup, 8> allSettingsGroups{
    SettingsGroup::monitoring,   SettingsGroup::fanControl, SettingsGroup::menuBar,
    SettingsGroup::diagnostics,  SettingsGroup::privacy,    SettingsGroup::aboutThisMac,
    SettingsGroup::aboutOrvella, SettingsGroup::legal,
};

// The groups in screen order; "Fan control" only for a Mac whose fans can be controlled.
std::vector<SettingsGroup> settingsGroups(const CoolingCapability& capability);
// The group's header, translated.
QString title(SettingsGroup group);

// The one monitoring button: it turns monitoring off while it is on, and on while it is off.
struct MonitoringButton {
    QString title;
    std::string_view identifier;
    bool disablesMonitoring;

    friend bool operator==(const MonitoringButton&, const MonitoringButton&) = default;
};
MonitoringButton monitoringButton(bool monitoringEnabled);

// "15.5 (24F74)": the system's version and build, verbatim.
QString operatingSystemText(const OperatingSystemIdentity& system);
// "1.2 (45)": the app's version and build, verbatim.
QString productVersionText(const ProductInformation& product);
// "What’s new in 0.7.0", translated with the version as its argument.
QString whatsNewTitle(const QString& version);
// The web site link's title: its host name.
QString websiteTitle(const ProductInformation& product);

// The screen's accessibility identifiers.
namespace SettingsIdentifier {
inline constexpr const char* screen = "settings.screen";
inline constexpr const char* enableMonitoring = "settings.enable-monitoring";
inline constexpr const char* disableMonitoring = "settings.disable-monitoring";
inline constexpr const char* enableFanControl = "settings.enable-fan-control";
inline constexpr const char* showMenuBarItem = "settings.show-menu-bar-item";
inline constexpr const char* shareDiagnostics = "settings.share-diagnostics";
inline constexpr const char* deleteHistory = "settings.delete-history";
} // namespace SettingsIdentifier

} // namespace orvella
