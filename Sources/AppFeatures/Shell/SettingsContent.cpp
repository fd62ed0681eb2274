// The settings screen's groups and composed texts.
#include <AppFeatures/Shell/SettingsContent.hpp>
#include <QtCore/QCoreApplication>
#include <utility>

namespace orvella {

namespace {

// title() indexes this table by the enum's value. QT_TRANSLATE_NOOP only marks each source string
// for extraction; the lookup itself happens in title() under the same "SettingsView" context.
constexpr std::array<std::pair<SettingsGroup, const char*>, 8> groupTitles{{
    {SettingsGroup::monitoring, QT_TRANSLATE_NOOP("SettingsView", "Monitoring")},
    {SettingsGroup::fanControl, QT_TRANSLATE_NOOP("SettingsView", "Fan control")},
    {SettingsGroup::menuBar, QT_TRANSLATE_NOOP("SettingsView", "Menu bar")},
    {SettingsGroup::diagnostics, QT_TRANSLATE_NOOP("SettingsView", "Diagnostics")},
    {SettingsGroup::privacy, QT_TRANSLATE_NOOP("SettingsView", "Privacy")},
    {SettingsGroup::aboutThisMac, QT_TRANSLATE_NOOP("SettingsView", "About this Mac")},
    {SettingsGroup::aboutOrvella, QT_TRANSLATE_NOOP("SettingsView", "About Orvella")},
    {SettingsGroup::legal, QT_TRANSLATE_NOOP("SettingsView", "Legal & Open Source")},
}};

// Checked at compile time: each row's group must match allSettingsGroups at the same index, and
// each group's underlying value must equal that index, so the cast in title() lands on the group's
// own row. Reordering the enum, the array or this table without the others fails the build.
constexpr bool titlesFollowGroups() {
    for (std::size_t i = 0; i < groupTitles.size(); ++i) {
        if (groupTitles[i].first != allSettingsGroups[i] ||
            static_cast<std::size_t>(allSettingsGroups[i]) != i) {
            return false;
        }
    }
    return true;
}
static_assert(titlesFollowGroups());

QString withBuild(const QString& version, const QString& build) {
    return version + QStringLiteral(" (") + build + QLatin1Char(')');
}

} // namespace

std::vector<SettingsGroup> settingsGroups(const CoolingCapability& capability) {
    // Every group is kept in allSettingsGroups order; only fanControl is dropped, and only when
    // the cooling alternative is not Controllable.
    const bool controllable = std::holds_alternative<CoolingCapability::Controllable>(capability.value);
    std::vector<SettingsGroup> groups;
    for (const SettingsGroup group : allSettingsGroups) {
        if (group != SettingsGroup::fanControl || controllable) {
            groups.push_back(group);
        }
    }
    return groups;
}

QString title(SettingsGroup group) {
    // at() throws std::out_of_range for a value outside 0 to 7 rather than reading past the table.
    return QCoreApplication::translate("SettingsView",
                                       groupTitles.at(static_cast<std::size_t>(group)).second);
}

MonitoringButton monitoringButton(bool monitoringEnabled) {
    // The button offers the opposite of the current state: with monitoring on, it disables it, and
    // disablesMonitoring is true.
    if (monitoringEnabled) {
        return {QCoreApplication::translate("SettingsView", "Disable Monitoring"),
                SettingsIdentifier::disableMonitoring, true};
    }
    return {QCoreApplication::translate("SettingsView", "Enable Monitoring"),
            SettingsIdentifier::enableMonitoring, false};
}

QString operatingSystemText(const OperatingSystemIdentity& system) {
    return withBuild(QString::fromStdString(system.version), QString::fromStdString(system.build));
}

QString productVersionText(const ProductInformation& product) {
    return withBuild(product.version(), product.build());
}

QString whatsNewTitle(const QString& version) {
    return QCoreApplication::translate("SettingsView", "What\u2019s new in %1").arg(version);
}

QString websiteTitle(const ProductInformation& product) {
    // The URL's host is used as the translation key, so with no translation the host name comes
    // back unchanged.
    return QCoreApplication::translate("SettingsView", product.websiteURL().host().toUtf8().constData());
}

} // namespace orvella
