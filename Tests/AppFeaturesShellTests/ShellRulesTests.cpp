// The dashboard's content rule, the fan-control guard, the settings groups and texts, and the About
// panel's texts.

#include <AppFeatures/Shell/AboutPanelContent.hpp>
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <AppFeatures/Shell/SettingsContent.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using State = DashboardViewModel::State;

// The one capability under which fan control is offered; the tests below set it on snapshots and
// pass it to settingsGroups.
const CoolingCapability controllable = CoolingCapability::controllable("mac16-5.fan-pair");
// Monitoring-only, confirmed fanless and degraded capabilities; every loop below expects each of
// them to deny the fan-control helper and to drop the fan-control settings group.
const CoolingCapability uncontrollable[] = {
    CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine),
    CoolingCapability::fanlessConfirmed("mac14-2.fanless"),
    CoolingCapability::degraded("Fan readings disagree with the expected layout."),
};

// A held snapshot decides: with one, the requested section is shown whatever the state, even
// connecting or unavailable; without one, the state picks a placeholder, or an empty detail when
// ready.
TEST(DashboardDetail, PlaceholdersOnlyWhileNoSnapshotIsHeld) {
    const DashboardPlaceholder connecting{"Connecting to monitoring\u2026", "The local agent is starting."};
    // Non-ASCII marks, quotes, a %1 and a tag: the unavailable placeholder must carry the message
    // exactly, so none of these may be substituted or stripped on the way.
    const QString message = QStringLiteral("Connection refused \u00B7 \u201Cagent\u201D %1 <b>");
    const struct {
        const char* name;
        State state;
        bool holdsSnapshot;
        DashboardDetail detail;
    } cases[] = {
        {"connecting", State::connecting(), false, connecting},
        {"unavailable", State::unavailable(message), false,
         DashboardPlaceholder{"Monitoring is not active", message}},
        {"ready without snapshot", State::ready(), false, EmptyDashboardDetail{}},
        {"ready", State::ready(), true, DashboardSection::cooling},
        {"unavailable with snapshot", State::unavailable(message), true, DashboardSection::cooling},
        {"connecting with snapshot", State::connecting(), true, DashboardSection::cooling},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(dashboardDetail(row.state, row.holdsSnapshot, DashboardSection::cooling), row.detail)
            << row.name;
    }
    // With a snapshot in the ready state, every section maps to a detail built from that same
    // section.
    for (const DashboardSection section : allDashboardSections) {
        EXPECT_EQ(dashboardDetail(State::ready(), true, section), DashboardDetail(section));
    }
    EXPECT_EQ(placeholderPrivacyLine(),
              "Local only \u00B7 24-hour bounded history \u00B7 no network telemetry");
}

TEST(FanControlGuard, AllowsTheHelperOnlyOnAControllableMac) {
    const DashboardSnapshot base = test::typicalShellSnapshot();
    // No snapshot at all also denies the helper.
    EXPECT_FALSE(allowsFanControlService(nullptr));
    for (const auto& capability : uncontrollable) {
        // Only the capability differs from the typical snapshot, so nothing else can decide the
        // outcome.
        const DashboardSnapshot snapshot = test::changed(base, {.capability = capability});
        EXPECT_FALSE(allowsFanControlService(&snapshot));
    }
    const DashboardSnapshot snapshot = test::changed(base, {.capability = controllable});
    EXPECT_TRUE(allowsFanControlService(&snapshot));
}

TEST(SettingsContent, FanControlIsAGroupOfControllableMacsOnly) {
    using enum SettingsGroup;
    // Fan control sits second, right after monitoring; for the other capabilities the list keeps
    // the same order with only that group removed.
    EXPECT_EQ(settingsGroups(controllable), (std::vector{monitoring, fanControl, menuBar, diagnostics,
                                                         privacy, aboutThisMac, aboutOrvella, legal}));
    for (const auto& capability : uncontrollable) {
        EXPECT_EQ(settingsGroups(capability), (std::vector{monitoring, menuBar, diagnostics, privacy,
                                                           aboutThisMac, aboutOrvella, legal}));
    }
    EXPECT_EQ(title(fanControl), "Fan control");
    EXPECT_EQ(title(legal), "Legal & Open Source");
}

TEST(SettingsContent, TheMonitoringButtonSwapsTitleIdentifierAndActionTogether) {
    // With monitoring on, the button offers to disable it; with it off, to enable it; the third
    // field follows the argument.
    EXPECT_EQ(monitoringButton(true),
              (MonitoringButton{"Disable Monitoring", "settings.disable-monitoring", true}));
    EXPECT_EQ(monitoringButton(false),
              (MonitoringButton{"Enable Monitoring", "settings.enable-monitoring", false}));
}

TEST(SettingsContent, VersionLinesAndTitles) {
    EXPECT_EQ(operatingSystemText({.version = "15.5", .build = "24F74"}), "15.5 (24F74)");
    // Empty version and build get no special case: the format still yields the space and brackets.
    EXPECT_EQ(operatingSystemText({}), " ()");
    const ProductInformation product = ProductInformation::orvella("1.2", "45");
    EXPECT_EQ(productVersionText(product), "1.2 (45)");
    EXPECT_EQ(whatsNewTitle("0.7.0"), "What\u2019s new in 0.7.0");
    // A %1 in the version is inserted literally, not treated as another placeholder.
    EXPECT_EQ(whatsNewTitle("%1"), "What\u2019s new in %1");
    // The website title is the host of the product's website address, and that host is not empty.
    EXPECT_EQ(websiteTitle(product), product.websiteURL().host());
    EXPECT_FALSE(websiteTitle(product).isEmpty());
}

TEST(AboutPanelContent, NamesVersionBuildAndFourCreditLines) {
    const ProductInformation product = ProductInformation::orvella("1.2", "45");
    const AboutPanelContent about = AboutPanelContent::of(product);
    EXPECT_EQ(about.applicationName, "Orvella");
    EXPECT_EQ(about.applicationVersion, "1.2");
    EXPECT_EQ(about.version, "Build 45");
    // Credits are exactly four lines in this order: developer, studio, website host, origin.
    EXPECT_EQ(about.credits, (QStringList{product.developerName(), product.studioName(),
                                          product.websiteURL().host(), product.origin()}));
}

} // namespace
} // namespace orvella
