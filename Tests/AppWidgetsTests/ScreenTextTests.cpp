// Texts from data through every screen: names of custom profiles, action errors, process names and their
// evidence, workload names, blocker texts, the agent's reasons and failures, the services' statuses and this
// Mac's identity all show character for character, as plain text, on the cooling screen, its delete
// confirmation and editor, the overview, the impact screen, the popover, the settings and the window's
// placeholders; and no label of any screen, the history screen's included, reads its text as markup.
// Names show what they are made of: a control or directional character shows as its code, and
// each name stands in its own isolate, at the leading edge of its row beside the row's icon.
#include "ShownText.hpp"

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Overview/ImpactEntry.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvella::screen_text_tests {
namespace {

// Each would lose characters, gain formatting, load an image or turn into a link or shortcut somewhere if
// it were read as more than text.
const std::string profileName = "<u>Quiet</u> R&D";
const std::string actionError = "Agent said: <b>no</b> <img src=\"/tmp/x.png\">";
const std::string processName = "<i>renderd</i>";
const std::string evidence = "<a href=\"https://example.com\">Heavy</a> I/O";
const std::string workloadName = "<b>Build</b> &amp; test";
const std::string executable = "<u>clang</u>";
const std::string blockerDetail = "<img src=\"fan.png\">Fan 2 & <b>slow</b>";
const std::string degradedReason = "<s>Layout</s> 1 &lt; 2";
const std::string reasonCode = "<b>heat_debt</b>";
const std::string serviceStatus = "<i>Not registered</i>";
const std::string serviceActionTitle = "Enable & <b>approve</b>";
const std::string agentFailure = "Connection refused: <a href=\"x\">agent</a> & <b>helper</b>";
const std::string modelIdentifier = "<b>Mac</b>16,5";
const std::string systemVersion = "15.5 <i>beta</i>";

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A name as the screens show it when it holds nothing to make visible: in its own isolate.
std::string isolated(const std::string& name) {
    return "\u2068" + name + "\u2069";
}

// What a user reads in the visible part of a window: label texts, button titles, tooltips and fields.
std::vector<std::string> shownTexts(const QWidget& root) {
    std::vector<std::string> shown;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            shown.push_back(test::shownLabelText(*label).toStdString());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            shown.push_back(test::shownButtonTitle(button->text()).toStdString());
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            shown.push_back(field->text().toStdString());
        }
        if (!widget->toolTip().isEmpty()) {
            shown.push_back(test::shownToolTip(widget->toolTip()).toStdString());
        }
    }
    return shown;
}

void expectShownAsWritten(const QWidget& root, const std::vector<std::string>& texts) {
    const std::vector<std::string> shown = shownTexts(root);
    for (const std::string& text : texts) {
        const bool found = std::any_of(shown.begin(), shown.end(), [&text](const std::string& candidate) {
            return candidate.find(text) != std::string::npos;
        });
        EXPECT_TRUE(found) << root.objectName().toStdString() << " does not show \"" << text
                           << "\" as written";
    }
    // A label that is added later cannot forget it: every label of the screens is plain text.
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << root.objectName().toStdString() << ": a " << label->metaObject()->className() << " \""
            << label->text().toStdString() << "\"";
        EXPECT_FALSE(label->openExternalLinks());
    }
}

// No directional control that would reorder what is around it reaches a screen, and no name shows its
// controls rather than their pictures: `name` is the name as it came, `inner` what shows of it.
void expectNothingObeyed(const QWidget& root, const std::string& name, const std::string& inner) {
    for (const std::string& text : shownTexts(root)) {
        const QString shown = QString::fromStdString(text);
        for (const QChar character : shown) {
            const char16_t unit = character.unicode();
            EXPECT_FALSE((unit >= 0x202A && unit <= 0x202E) || unit == 0x2066 || unit == 0x2067)
                << root.objectName().toStdString() << ": \"" << text << "\"";
        }
        if (name != inner) {
            EXPECT_EQ(text.find(name), std::string::npos) << root.objectName().toStdString();
        }
    }
}

// The first and the last column of a widget's pixels that differ from its corner: where its text is.
std::pair<int, int> inkColumns(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    const QRgb background = image.pixel(0, 0);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    const double ratio = image.devicePixelRatio();
    return {static_cast<int>(first / ratio), static_cast<int>(last / ratio)};
}

template <typename Screen> void show(Screen& screen) {
    screen.resize(900, 700);
    screen.show();
    QApplication::processEvents();
}

CoolingScreenInputs coolingInputs(CoolingCapability capability, cooling_testing::StateDescription state,
                                  std::optional<CoolingIntent> pending = std::nullopt) {
    using namespace cooling_testing;
    const CustomCoolingProfile custom = customProfile(profileID(1), profileName);
    SnapshotDescription snapshot = typicalMachine();
    snapshot.capability = std::move(capability);
    snapshot.customProfiles = {custom};
    snapshot.selectedCustomProfileID = custom.id();
    return CoolingScreenInputs{.snapshot = makeSnapshot(std::move(snapshot)),
                               .controlState = makeState(std::move(state)),
                               .pendingIntent = std::move(pending),
                               .actionError = qt(actionError),
                               .helperServiceStatus = qt(serviceStatus),
                               .helperServiceEnabled = false,
                               .helperServiceActionTitle = qt(serviceActionTitle)};
}

TEST(ScreenTexts, TheCoolingScreenShowsNamesErrorsBlockersAndReasonsAsWritten) {
    using namespace cooling_testing;
    // A custom curve in force on a degraded machine, blocked, with an action error and reasons.
    CoolingScreen custom(coolingInputs(CoolingCapability::degraded(degradedReason),
                                       {.requested = CoolingProfile::custom,
                                        .effective = CoolingProfile::custom,
                                        .phase = CoolingControlPhase::degraded,
                                        .reasonCodes = {reasonCode},
                                        .blockers = {CoolingControlBlocker(
                                            CoolingControlBlockerCode::safetyFault, blockerDetail)}}),
                         {});
    custom.setObjectName(QStringLiteral("cooling, custom curve in force"));
    show(custom);
    custom.details()->setExpanded(true);
    expectShownAsWritten(custom,
                         {isolated(profileName), actionError, blockerDetail, degradedReason, reasonCode});

    // The same curve requested but not yet effective, while a save of it is on its way, and the control
    // service to set up.
    CoolingScreen requested(
        coolingInputs(CoolingCapability::controllable("<b>cell</b>"),
                      {.requested = CoolingProfile::custom,
                       .effective = CoolingProfile::balanced,
                       .phase = CoolingControlPhase::awaitingHelperRegistration,
                       .helper = HelperProvisioningStatus::notRegistered},
                      CoolingIntent::saveCustomProfile(customProfile(profileID(1), profileName))),
        {});
    requested.setObjectName(QStringLiteral("cooling, custom curve requested"));
    show(requested);
    requested.details()->setExpanded(true);
    expectShownAsWritten(requested, {"Requested: " + isolated(profileName),
                                     "Saving and applying " + isolated(profileName), serviceStatus,
                                     serviceActionTitle, "<b>cell</b>"});
}

TEST(ScreenTexts, TheDeleteConfirmationAndTheEditorShowTheProfileNameAsWritten) {
    using namespace cooling_testing;
    CoolingScreen screen(coolingInputs(CoolingCapability::controllable("mac16-5.fan-pair"), {}), {});
    show(screen);
    CustomProfileRowView* row = screen.customProfiles()->rows().at(0);
    row->deleteAction()->trigger();
    QWidget* confirmation = screen.customProfiles()->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    confirmation->setObjectName(QStringLiteral("delete confirmation"));
    QApplication::processEvents();
    expectShownAsWritten(*confirmation,
                         {"Delete " + isolated(profileName),
                          "The " + isolated(profileName) + " curve will be removed from this Mac."});
    confirmation->close();

    row->editAction()->trigger();
    QWidget* editor = screen.customProfiles()->editor();
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    expectShownAsWritten(*editor, {profileName});
}

TEST(ScreenTexts, TheOverviewAndImpactScreensShowProcessAndWorkloadNamesAsWritten) {
    const DashboardSnapshot snapshot = test::snapshot(
        {.impacts = {test::impact({.name = processName, .evidence = {evidence, "High memory"}})},
         .matches = {test::match({.name = workloadName, .executables = {executable, "ld"}})}});

    OverviewScreen overview;
    overview.setSnapshot(snapshot);
    show(overview);
    ASSERT_NE(overview.workloadCard(), nullptr);
    overview.workloadCard()->details()->setExpanded(true);
    expectShownAsWritten(overview,
                         {isolated(processName), evidence, isolated(workloadName), isolated(executable)});

    ImpactScreen impact;
    impact.setSnapshot(snapshot);
    show(impact);
    expectShownAsWritten(impact, {isolated(processName), evidence});

    // The history screen shows no text from data, and its labels are plain all the same.
    HistoryScreen history(test::busyHistorySnapshot(120, 60, 1.77e9));
    show(history);
    expectShownAsWritten(history, {});
}

TEST(ScreenTexts, ThePopoverShowsTheHeaviestAppsNameAsWritten) {
    StatusPopoverView popover({});
    popover.setObjectName(QStringLiteral("popover"));
    const DashboardSnapshot snapshot = test::snapshot({.impacts = {test::impact({.name = processName})}});
    popover.setSnapshot(&snapshot);
    popover.show();
    QApplication::processEvents();
    expectShownAsWritten(popover, {isolated(processName)});

    popover.setSnapshot(nullptr);
    popover.setObjectName(QStringLiteral("popover without a snapshot"));
    expectShownAsWritten(popover, {});
}

TEST(ScreenTexts, EveryNameShowsWhatItIsMadeOfInItsOwnIsolate) {
    for (const test::ShownNameCase& shownCase : test::shownNameCases()) {
        SCOPED_TRACE(shownCase.label);
        const std::string& name = shownCase.name;
        const std::string& shown = shownCase.shown;
        const std::string inner = shown.substr(3, shown.size() - 6);
        const WorkloadSignatureMatch workload = test::match({.name = name, .executables = {name, "ld"}});
        const DashboardSnapshot snapshot = test::snapshot(
            {.impacts = {test::impact({.name = name, .evidence = {"High memory"}})}, .matches = {workload}});
        // A workload's names are kept to a length of their own: the longest one is shown as kept.
        const bool workloadKeepsName = workload.displayName() == name;

        OverviewScreen overview;
        overview.setObjectName(QStringLiteral("overview"));
        overview.setSnapshot(snapshot);
        show(overview);
        ASSERT_NE(overview.workloadCard(), nullptr);
        overview.workloadCard()->details()->setExpanded(true);
        expectShownAsWritten(overview, {shown});
        if (workloadKeepsName) {
            expectShownAsWritten(overview, {shown + ", " + isolated("ld")});
            EXPECT_EQ(overview.workloadCard()->accessibleName().toStdString(),
                      "Recognized workload: " + shown);
        }
        expectNothingObeyed(overview, name, inner);

        ImpactScreen impact;
        impact.setObjectName(QStringLiteral("impact"));
        impact.setSnapshot(snapshot);
        show(impact);
        expectShownAsWritten(impact, {shown});
        expectNothingObeyed(impact, name, inner);
        EXPECT_EQ(impact.entry(0)->row()->nameLabel()->fullText().toStdString(), shown);
        EXPECT_EQ(impact.entry(0)->row()->accessibleName().toStdString(), shown);

        StatusPopoverView popover({});
        popover.setObjectName(QStringLiteral("popover"));
        popover.setSnapshot(&snapshot);
        popover.show();
        QApplication::processEvents();
        expectShownAsWritten(popover, {shown});
        expectNothingObeyed(popover, name, inner);

        // A profile's name is at most 48 characters: the longest name is no profile's.
        CustomCoolingProfile profile = cooling_testing::customProfile(cooling_testing::profileID(1), "x");
        try {
            profile = cooling_testing::customProfile(cooling_testing::profileID(1), name);
        } catch (const CustomCoolingProfileValidationException&) {
            continue;
        }
        cooling_testing::SnapshotDescription machine = cooling_testing::typicalMachine();
        machine.customProfiles = {profile};
        machine.selectedCustomProfileID = profile.id();
        CoolingScreen cooling(
            CoolingScreenInputs{.snapshot = cooling_testing::makeSnapshot(std::move(machine)),
                                .controlState =
                                    cooling_testing::makeState({.requested = CoolingProfile::custom,
                                                                .effective = CoolingProfile::balanced}),
                                .pendingIntent = CoolingIntent::saveCustomProfile(profile)},
            {});
        cooling.setObjectName(QStringLiteral("cooling"));
        show(cooling);
        expectShownAsWritten(cooling, {"Requested: " + shown, "Saving and applying " + shown + "\u2026"});
        expectNothingObeyed(cooling, name, inner);
        // Deleting is offered once nothing is pending.
        cooling.setInputs(CoolingScreenInputs{.snapshot = cooling.inputs().snapshot,
                                              .controlState = cooling.inputs().controlState});
        QApplication::processEvents();
        cooling.customProfiles()->rows().at(0)->deleteAction()->trigger();
        QWidget* confirmation = cooling.customProfiles()->deleteConfirmation();
        ASSERT_NE(confirmation, nullptr);
        confirmation->setObjectName(QStringLiteral("delete confirmation"));
        QApplication::processEvents();
        expectShownAsWritten(*confirmation,
                             {"Delete " + shown, "The " + shown + " curve will be removed from this Mac."});
        expectNothingObeyed(*confirmation, name, inner);
        confirmation->close();
    }
}

TEST(ScreenTexts, ANameStandsAtItsRowsLeadingEdgeBesideItsIcon) {
    const auto& cases = test::shownNameCases();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        ImpactScreen screen;
        screen.setLayoutDirection(direction);
        screen.setSnapshot(test::shownNamesSnapshot(1.77e9));
        show(screen);
        ASSERT_EQ(screen.shownEntryCount(), static_cast<int>(cases.size()));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label);
            ImpactRow* row = screen.entry(static_cast<int>(i))->row();
            ElidedLabel* name = row->nameLabel();
            EXPECT_EQ(QString(name->fullText()).remove(QChar(0x200F)).toStdString(), cases[i].shown);
            EXPECT_EQ(test::shownToolTip(name->toolTip()).remove(QChar(0x200F)).toStdString(),
                      cases[i].shown);
            // What the line has room for, the rest cut at an ellipsis before the end of the isolate.
            const QString line = name->text();
            EXPECT_TRUE(line == name->fullText() || (line.endsWith(QStringLiteral("\u2026\u2069")) &&
                                                     name->fullText().startsWith(line.chopped(2))))
                << line.toStdString();
            const auto [first, last] = inkColumns(*name);
            const QRect icon = row->symbol()->geometry();
            // The row's own spacing and a few pixels of the glyphs' side bearings lie between them.
            if (direction == Qt::LeftToRight) {
                EXPECT_LE(name->x() + first - icon.right(), 16) << name->x() << " + " << first;
            } else {
                EXPECT_LE(icon.left() - (name->x() + last), 16) << name->x() << " + " << last;
            }
            // However long, the name stays within its row, clear of the score.
            EXPECT_LE(row->geometry().right(), screen.viewport()->width());
            const QRect score = row->scoreLabel()->geometry();
            EXPECT_TRUE(direction == Qt::LeftToRight ? name->geometry().right() < score.left()
                                                     : name->geometry().left() > score.right());
        }
    }
}

TEST(ScreenTexts, TheSettingsShowTheServicesAndThisMacAsWritten) {
    const DashboardSnapshot typical = test::typicalShellSnapshot();
    for (const bool controllable : {true, false}) {
        CapabilitySnapshot capability = typical.capability();
        capability.cooling =
            controllable
                ? CoolingCapability::controllable("mac16-5.fan-pair")
                : CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine);
        capability.hardware.modelIdentifier = modelIdentifier;
        capability.operatingSystem.version = systemVersion;
        SettingsView settings(SettingsInputs{.capability = capability,
                                             .serviceStatus = qt(serviceStatus),
                                             .monitoringEnabled = true,
                                             .helperServiceStatus = qt(serviceStatus),
                                             .helperServiceEnabled = false,
                                             .helperServiceActionTitle = qt(serviceActionTitle)},
                              {}, ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
        settings.setObjectName(controllable ? QStringLiteral("settings, controllable")
                                            : QStringLiteral("settings, monitoring only"));
        show(settings);
        std::vector<std::string> expected{serviceStatus, modelIdentifier, systemVersion + " (24F74)"};
        if (controllable) {
            expected.push_back(serviceActionTitle);
        }
        expectShownAsWritten(settings, expected);
    }
}

TEST(ScreenTexts, TheWindowsPlaceholdersShowTheAgentsFailureAndTheServiceStatusAsWritten) {
    for (const std::string& failure : {std::string(), agentFailure}) {
        const auto model = test::fetchedDashboardModel(std::nullopt, failure);
        DashboardView view(*model, DashboardServiceValues{.serviceStatus = qt(serviceStatus)},
                           DashboardShellActions{},
                           ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
        view.setObjectName(failure.empty() ? QStringLiteral("window, connecting")
                                           : QStringLiteral("window, monitoring unavailable"));
        view.resize(940, 620);
        view.show();
        QApplication::processEvents();
        ASSERT_TRUE(view.placeholder()->isVisible());
        std::vector<std::string> expected{serviceStatus};
        if (!failure.empty()) {
            expected.push_back(failure);
        }
        expectShownAsWritten(view, expected);
    }
}

} // namespace
} // namespace orvella::screen_text_tests
