// The cooling screen offscreen: which parts show in each situation, which controls are enabled, each action
// fired once with the value chosen, and the user's expansions and open menus surviving new inputs.
#include "GlyphInk.hpp"

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingProfileCard.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvella::cooling_screen_tests {
namespace {

using namespace cooling_testing;

// Three capabilities reused below: a confirmed fanless machine, one limited to monitoring because
// it is a virtual machine, and a degraded one with its message.
const CoolingCapability fanlessConfirmed = CoolingCapability::fanlessConfirmed("mac14-2.fanless");
const CoolingCapability monitoringOnly =
    CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine);
const CoolingCapability degraded =
    CoolingCapability::degraded("Fan readings disagree with the expected layout.");

// Every action call, as "name" or "name:argument", in the order made.
struct RecordedActions {
    // Each entry is appended by record, so the comparisons see the order of calls and any
    // duplicate.
    std::vector<std::string> calls;

    // Each lambda captures this, so a RecordedActions must outlive the screen that holds these
    // actions. Every test declares it before the screen, so it is destroyed after the screen.
    CoolingScreen::Actions actions() {
        return {
            .selectProfile =
                [this](CoolingProfile p) { record("selectProfile:" + std::string(rawValue(p))); },
            .saveCustomProfile =
                [this](const CustomCoolingProfile& p) { record("saveCustomProfile:" + p.name()); },
            .selectCustomProfile =
                [this](const UUID& id) { record("selectCustomProfile:" + id.uuidString()); },
            .deleteCustomProfile =
                [this](const UUID& id) { record("deleteCustomProfile:" + id.uuidString()); },
            .beginCoolNow =
                [this](CoolNowDuration d) { record("beginCoolNow:" + std::to_string(rawValue(d))); },
            .stopCoolNow = [this] { record("stopCoolNow"); },
            .returnToApple = [this] { record("returnToApple"); },
            .enableFanControlService = [this] { record("enableFanControlService"); },
            .dismissError = [this] { record("dismissError"); },
        };
    }

    void record(std::string call) { calls.push_back(std::move(call)); }
};

// Passing std::nullopt leaves the screen without a control state, while the default builds one
// from an empty StateDescription. The helper service starts as registered and enabled, and tests
// override these fields when they need the enable button.
CoolingScreenInputs inputs(SnapshotDescription snapshot,
                           std::optional<StateDescription> state = StateDescription{}) {
    return CoolingScreenInputs{.snapshot = makeSnapshot(std::move(snapshot)),
                               .controlState = state ? std::optional(makeState(*state)) : std::nullopt,
                               .helperServiceStatus = QStringLiteral("Enabled"),
                               .helperServiceEnabled = true,
                               .helperServiceActionTitle = QStringLiteral("Check Fan Control")};
}

// Without a recorder the screen gets empty Actions. The fixed 750 by 660 size and one
// processEvents pass give each test a laid-out, visible screen before any check.
std::unique_ptr<CoolingScreen> shownScreen(CoolingScreenInputs given, RecordedActions* recorded = nullptr) {
    auto screen = std::make_unique<CoolingScreen>(std::move(given),
                                                  recorded ? recorded->actions() : CoolingScreen::Actions{});
    screen->resize(750, 660);
    screen->show();
    QApplication::processEvents();
    return screen;
}

// Finds a descendant by object name. A missing part is recorded as a test failure and returned as
// null, so callers that dereference the result require the part to exist.
QWidget* part(const CoolingScreen& screen, const char* identifier) {
    auto* found = screen.findChild<QWidget*>(QString::fromLatin1(identifier));
    EXPECT_NE(found, nullptr) << identifier;
    return found;
}

bool shows(const CoolingScreen& screen, const char* identifier) {
    const QWidget* found = part(screen, identifier);
    // isVisibleTo the screen also takes ancestors up to the screen into account, so a part inside
    // a hidden container counts as not shown.
    return found != nullptr && found->isVisibleTo(&screen);
}

// The select button of a custom profile's row.
QWidget* customSelect(const CoolingScreen& screen, std::uint8_t profileNumber) {
    // The identifier comes from the same logic the custom profiles section uses, so the test finds
    // the row of the fixture profile with this number.
    const QString identifier = CustomProfilesSectionLogic::selectIdentifier(profileID(profileNumber));
    auto* found = screen.findChild<QWidget*>(identifier);
    EXPECT_NE(found, nullptr) << identifier.toStdString();
    return found;
}

QString text(const CoolingScreen& screen, const char* identifier) {
    // Reads the part's accessible name, not a label's text.
    return part(screen, identifier)->accessibleName();
}

// Clicks the shown button with this text or accessible name; a failure when there is none.
void click(const CoolingScreen& screen, const QString& name) {
    // The first button that matches by text or accessible name and is visible to the screen gets
    // the click. Hidden buttons with the same name are skipped.
    for (QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
        if ((button->text() == name || button->accessibleName() == name) && button->isVisibleTo(&screen)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no shown button " << name.toStdString();
}

TEST(CoolingScreen, AFanlessMacShowsTheFanlessCardInPlaceOfTheControls) {
    const auto screen = shownScreen(inputs(
        {.capability = fanlessConfirmed},
        StateDescription{
            .requested = CoolingProfile::appleSystem,
            .effective = CoolingProfile::appleSystem,
            .phase = CoolingControlPhase::appleOwned,
            .blockers = {CoolingControlBlocker(CoolingControlBlockerCode::certifiedFanless, std::nullopt)}}));
    // On a confirmed fanless machine the fanless card stands in for every control that would
    // change the fans or explain a decision. The header, safety note and details still show.
    EXPECT_TRUE(shows(*screen, "cooling.fanless"));
    for (const char* replaced :
         {"cooling.profile-picker", "cooling.custom-profiles", "cooling.cool-now.begin",
          "cooling.return-to-apple", "cooling.cool-now.active", "cooling.decision-details",
          "cooling.control-blocker"}) {
        EXPECT_FALSE(shows(*screen, replaced)) << replaced;
    }
    EXPECT_TRUE(shows(*screen, "cooling.safety-note"));
    EXPECT_TRUE(shows(*screen, "cooling.details"));
    EXPECT_TRUE(shows(*screen, "cooling.active-mode"));
}

TEST(CoolingScreen, WithoutAControlStateEveryCoolingControlWaits) {
    // With no control state and the helper service not enabled, the controls are present but
    // disabled. The enable button is the one action left working.
    CoolingScreenInputs given = inputs(typicalMachine(), std::nullopt);
    given.helperServiceEnabled = false;
    given.helperServiceStatus = QStringLiteral("Not registered");
    given.helperServiceActionTitle = QStringLiteral("Enable Fan Control");
    RecordedActions recorded;
    const auto screen = shownScreen(std::move(given), &recorded);

    EXPECT_FALSE(shows(*screen, "cooling.fanless"));
    EXPECT_TRUE(shows(*screen, "cooling.profile-picker"));
    EXPECT_TRUE(shows(*screen, "cooling.custom-profiles"));
    // Every profile card is disabled and described as not selected, since without a state nothing
    // is requested.
    for (const CoolingProfileCard* card : screen->profileCards()) {
        EXPECT_FALSE(card->isEnabled()) << card->objectName().toStdString();
        EXPECT_EQ(card->accessibleDescription(), "Not selected");
    }
    ASSERT_NE(customSelect(*screen, 1), nullptr);
    EXPECT_FALSE(customSelect(*screen, 1)->isEnabled());
    EXPECT_FALSE(part(*screen, "cooling.cool-now.begin")->isEnabled());
    EXPECT_FALSE(part(*screen, "cooling.return-to-apple")->isEnabled());
    EXPECT_FALSE(shows(*screen, "cooling.cool-now.active"));
    EXPECT_FALSE(shows(*screen, "cooling.decision-details"));
    EXPECT_FALSE(shows(*screen, "cooling.requested-profile"));
    EXPECT_FALSE(shows(*screen, "cooling.pending"));
    EXPECT_FALSE(shows(*screen, "cooling.action-error"));

    EXPECT_TRUE(shows(*screen, "cooling.control-blocker"));
    EXPECT_TRUE(shows(*screen, "cooling.enable-fan-control"));
    click(*screen, "Enable Fan Control");
    // This click on a disabled card must add nothing, so the recorded calls hold only the enable
    // action.
    QTest::mouseClick(screen->profileCards()[0], Qt::LeftButton);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"enableFanControlService"});
}

TEST(CoolingScreen, LimitedMachinesKeepCoolNowOffAndReturnToAppleByTheRule) {
    struct Case {
        const char* name;
        CoolingCapability capability;
        StateDescription state;
        bool returnEnabled;
    };
    const StateDescription appleOwned{.requested = CoolingProfile::appleSystem,
                                      .effective = CoolingProfile::appleSystem,
                                      .phase = CoolingControlPhase::appleOwned};
    const StateDescription requestedCalm{.requested = CoolingProfile::calm,
                                         .effective = CoolingProfile::appleSystem,
                                         .phase = CoolingControlPhase::appleOwned};
    // In all four cases Cool Now shows but stays disabled. Return to Apple is enabled in exactly
    // the two cases where calm is requested while the Apple system profile is still in force.
    const Case cases[] = {
        {"monitoring only, system in force", monitoringOnly, appleOwned, false},
        {"monitoring only, calm requested", monitoringOnly, requestedCalm, true},
        {"degraded, system in force", degraded, appleOwned, false},
        {"degraded, calm requested", degraded, requestedCalm, true},
    };
    for (const Case& c : cases) {
        const auto screen = shownScreen(inputs({.capability = c.capability}, c.state));
        EXPECT_TRUE(shows(*screen, "cooling.cool-now.begin")) << c.name;
        EXPECT_FALSE(part(*screen, "cooling.cool-now.begin")->isEnabled()) << c.name;
        EXPECT_EQ(part(*screen, "cooling.return-to-apple")->isEnabled(), c.returnEnabled) << c.name;
        EXPECT_TRUE(shows(*screen, "cooling.control-blocker")) << c.name;
    }
}

TEST(CoolingScreen, CoolNowRunningReplacesTheMenuWithItsCard) {
    RecordedActions recorded;
    // coolNowRunning(299) gives 299 seconds, that is 4 minutes and 59 seconds, which the active
    // card writes as "4m 59s remaining".
    const auto screen =
        shownScreen(inputs(typicalMachine(), StateDescription{.effective = CoolingProfile::systemMaximum,
                                                              .coolNow = coolNowRunning(299)}),
                    &recorded);
    // While Cool Now runs, its card replaces both the begin menu and Return to Apple.
    EXPECT_TRUE(shows(*screen, "cooling.cool-now.active"));
    EXPECT_FALSE(shows(*screen, "cooling.cool-now.begin"));
    EXPECT_FALSE(shows(*screen, "cooling.return-to-apple"));
    bool found = false;
    // The remaining-time line can be any label inside the active card, so every label is searched.
    for (const QLabel* label : part(*screen, "cooling.cool-now.active")->findChildren<QLabel*>()) {
        found = found || label->text() == QStringLiteral("4m 59s remaining · then Balanced");
    }
    EXPECT_TRUE(found);

    click(*screen, "Stop");
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"stopCoolNow"});

    // While the stop is on its way every control waits, and the header shows the work in progress.
    CoolingScreenInputs stopping = screen->inputs();
    stopping.pendingIntent = CoolingIntent::stopCoolNow();
    screen->setInputs(stopping);
    EXPECT_FALSE(part(*screen, "cooling.cool-now.stop")->isEnabled());
    EXPECT_TRUE(shows(*screen, "cooling.pending"));
    EXPECT_EQ(text(*screen, "cooling.pending"), "Applying cooling setting");
    // The disabled stop button takes no click, so the call count stays at one.
    QTest::mouseClick(part(*screen, "cooling.cool-now.stop"), Qt::LeftButton);
    EXPECT_EQ(recorded.calls.size(), 1U);
}

TEST(CoolingScreen, AnActionErrorShowsEvenWhenItsMessageIsEmpty) {
    RecordedActions recorded;
    CoolingScreenInputs given = inputs(typicalMachine());
    // An engaged optional holding an empty string still counts as an error, so the card shows.
    // Only std::nullopt hides it, as the second half checks.
    given.actionError = QString();
    const auto screen = shownScreen(std::move(given), &recorded);
    EXPECT_TRUE(shows(*screen, "cooling.action-error"));
    click(*screen, "Dismiss");
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"dismissError"});

    CoolingScreenInputs cleared = screen->inputs();
    cleared.actionError = std::nullopt;
    screen->setInputs(cleared);
    EXPECT_FALSE(shows(*screen, "cooling.action-error"));
}

TEST(CoolingScreen, TheControlServiceRowShowsTheStatusOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        QString status;
        bool enabled;
        HelperProvisioningStatus helper;
        bool statusShown;
        bool checkShown;
        bool buttonShown;
    };
    // Across these cases the status line shows only when its text is not empty. The registered
    // check follows helperServiceEnabled, and the enable button shows only when the service is not
    // enabled. The helper provisioning status changes none of the three here.
    const Case cases[] = {
        {"not registered, no status", QString(), false, HelperProvisioningStatus::notRegistered, false, false,
         true},
        {"not registered, a status", QStringLiteral("Not registered"), false,
         HelperProvisioningStatus::notRegistered, true, false, true},
        {"registered, helper not yet authenticated, no status", QString(), true,
         HelperProvisioningStatus::enabledAwaitingAuthentication, false, true, false},
        {"registered, helper approval needed", QStringLiteral("Enabled"), true,
         HelperProvisioningStatus::requiresApproval, true, true, false},
    };
    for (const Case& c : cases) {
        CoolingScreenInputs given =
            inputs(typicalMachine(), StateDescription{.requested = CoolingProfile::calm,
                                                      .effective = CoolingProfile::appleSystem,
                                                      .phase = CoolingControlPhase::appleOwned,
                                                      .helper = c.helper});
        given.helperServiceStatus = c.status;
        given.helperServiceEnabled = c.enabled;
        given.helperServiceActionTitle = QStringLiteral("Enable Fan Control");
        const auto screen = shownScreen(std::move(given));
        ASSERT_TRUE(shows(*screen, "cooling.control-blocker")) << c.name;
        const QWidget* card = part(*screen, "cooling.control-blocker");
        const QLabel* status = nullptr;
        const QLabel* check = nullptr;
        // Both labels are found by content: the status by its prefix and the check by its
        // accessible name. Both must exist in every case, even when hidden.
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("Control service: "))) {
                status = label;
            }
            if (label->accessibleName() == QStringLiteral("Control service registered")) {
                check = label;
            }
        }
        ASSERT_NE(status, nullptr);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(status->isVisibleTo(screen.get()), c.statusShown) << c.name;
        if (c.statusShown) {
            EXPECT_EQ(status->text(), "Control service: " + c.status) << c.name;
        }
        EXPECT_EQ(check->isVisibleTo(screen.get()), c.checkShown) << c.name;
        EXPECT_EQ(shows(*screen, "cooling.enable-fan-control"), c.buttonShown) << c.name;
    }
}

TEST(CoolingScreen, EachActionFiresOnceWithTheValueChosen) {
    RecordedActions recorded;
    const auto screen =
        shownScreen(inputs(typicalMachine(), StateDescription{.requested = CoolingProfile::calm,
                                                              .effective = CoolingProfile::calm}),
                    &recorded);
    // The cards come in the order calm, balanced, aggressive, systemMaximum, which fixes the order
    // of the first four expected calls.
    for (CoolingProfileCard* card : screen->profileCards()) {
        EXPECT_TRUE(card->isEnabled());
        QTest::mouseClick(card, Qt::LeftButton);
    }
    // The custom profiles' own rows hand their choice on.
    QWidget* select = customSelect(*screen, 2);
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    // The Cool Now entries, in order, as the menu offers them.
    const QMenu* menu = static_cast<QToolButton*>(part(*screen, "cooling.cool-now.begin"))->menu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.push_back(action->text());
        action->trigger();
    }
    EXPECT_EQ(titles, QStringList({"5 minutes", "10 minutes", "15 minutes", "30 minutes"}));
    // Clicks and triggers run their actions synchronously, so the recorded list is complete when
    // it is compared.
    click(*screen, "Return to Apple");

    const std::vector<std::string> expected{
        "selectProfile:calm",
        "selectProfile:balanced",
        "selectProfile:aggressive",
        "selectProfile:systemMaximum",
        "selectCustomProfile:" + profileID(2).uuidString(),
        "beginCoolNow:300",
        "beginCoolNow:600",
        "beginCoolNow:900",
        "beginCoolNow:1800",
        "returnToApple",
    };
    EXPECT_EQ(recorded.calls, expected);
}

TEST(CoolingScreen, APendingProfileMarksItsCardAndDisablesEveryControl) {
    RecordedActions recorded;
    CoolingScreenInputs given = inputs(typicalMachine(), StateDescription{});
    // A pending selection disables every control. With the default state the balanced card, second
    // in order, is requested and keeps its check, while aggressive, third, shows the progress
    // mark. The clicks on the disabled cards record nothing.
    given.pendingIntent = CoolingIntent::selectProfile(CoolingProfile::aggressive);
    const auto screen = shownScreen(std::move(given), &recorded);
    const auto& cards = screen->profileCards();
    EXPECT_EQ(cards[1]->presentation().trailingMark(),
              CoolingProfileButtonPresentation::TrailingMark::checkmark);
    EXPECT_EQ(cards[2]->presentation().trailingMark(),
              CoolingProfileButtonPresentation::TrailingMark::progress);
    for (CoolingProfileCard* card : cards) {
        EXPECT_FALSE(card->isEnabled());
        QTest::mouseClick(card, Qt::LeftButton);
    }
    EXPECT_FALSE(part(*screen, "cooling.cool-now.begin")->isEnabled());
    EXPECT_FALSE(part(*screen, "cooling.return-to-apple")->isEnabled());
    EXPECT_TRUE(shows(*screen, "cooling.pending"));
    EXPECT_TRUE(recorded.calls.empty());
}

TEST(CoolingScreen, NewInputsKeepTheWidgetsTheDetailsAndAnOpenMenu) {
    RecordedActions recorded;
    const auto screen = shownScreen(
        inputs(typicalMachine(), StateDescription{.reasonCodes = {"temperature_profile"}}), &recorded);
    const auto cards = screen->profileCards();
    // Both disclosures are expanded and the Cool Now menu is popped up before any new inputs, so
    // the checks below show that setInputs keeps what the user opened.
    QTest::mouseClick(screen->details()->toggle(), Qt::LeftButton);
    QTest::mouseClick(screen->decisionDisclosure()->disclosure()->toggle(), Qt::LeftButton);
    QMenu* menu = screen->coolNowMenuButton()->menu();
    menu->popup(screen->coolNowMenuButton()->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();

    // Three inputs in a row. The last demand, 0.6, is what the decision card's fourth value must
    // show, as 60%.
    for (double demand : {0.2, 0.4, 0.6}) {
        screen->setInputs(inputs(
            typicalMachine(), StateDescription{.requested = CoolingProfile::aggressive,
                                               .demand = demand,
                                               .blockers = {CoolingControlBlocker(
                                                   CoolingControlBlockerCode::safetyFault, "Fan 2 slow")}}));
        QApplication::processEvents();
    }
    // Comparing the pointer lists proves that the same card widgets survive the updates rather
    // than new ones being built.
    EXPECT_EQ(screen->profileCards(), cards);
    EXPECT_TRUE(screen->details()->isExpanded());
    EXPECT_TRUE(screen->details()->content()->isVisible());
    EXPECT_TRUE(screen->decisionDisclosure()->disclosure()->isExpanded());
    EXPECT_EQ(screen->decisionDisclosure()->values()[3], "60%");
    EXPECT_EQ(text(*screen, "cooling.requested-profile"), "Requested: Aggressive");

    ASSERT_TRUE(menu->isVisible());
    // The second entry is 10 minutes, recorded as 600 seconds, so the menu that stayed open still
    // works after the updates.
    menu->actions()[1]->trigger();
    menu->hide();
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"beginCoolNow:600"});

    // The decision card leaves with the control state and comes back folded.
    CoolingScreenInputs withoutState = screen->inputs();
    withoutState.controlState = std::nullopt;
    // Removing the control state hides the decision card. When a state returns the card shows
    // folded, while the page's details disclosure stays expanded throughout.
    screen->setInputs(withoutState);
    EXPECT_FALSE(shows(*screen, "cooling.decision-details"));
    screen->setInputs(inputs(typicalMachine()));
    EXPECT_TRUE(shows(*screen, "cooling.decision-details"));
    EXPECT_FALSE(screen->decisionDisclosure()->disclosure()->isExpanded());
    EXPECT_TRUE(screen->details()->isExpanded());
}

TEST(CoolingScreen, TheDetailsListPhaseHelperCapabilityFailureBlockersAndReasons) {
    // A faulted state with two reasons, two blockers (one with an empty message) and a failure
    // code fills every row of the details.
    const auto screen = shownScreen(
        inputs(typicalMachine(),
               StateDescription{
                   .phase = CoolingControlPhase::faulted,
                   .reasonCodes = {"forecast_risk", "os_thermal_pressure_restore"},
                   .blockers = {CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, "Fan 2 slow"),
                                CoolingControlBlocker(CoolingControlBlockerCode::ownershipUnverified, "")},
                   .failure = CoolingControlFailureCode::tachometerResponseNotObserved}));
    screen->details()->setExpanded(true);
    QApplication::processEvents();
    QStringList shown;
    // Only visible labels with text count, so hidden rows and empty labels cannot satisfy the
    // checks.
    for (const QLabel* label : screen->details()->content()->findChildren<QLabel*>()) {
        if (label->isVisibleTo(screen.get()) && !label->text().isEmpty()) {
            shown.push_back(label->text());
        }
    }
    // The reasons appear as a single row, joined in their given order with a middle dot.
    for (const char* expected :
         {"Control phase", "Helper", "Capability", "Last control attempt", "Diagnostic code", "Fan 2 slow",
          "forecast_risk · os_thermal_pressure_restore"}) {
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected)))
            << expected << " in " << shown.join('|').toStdString();
    }

    // Without a failure or reasons their rows go, and a shorter blocker list leaves no stale line.
    screen->setInputs(inputs(typicalMachine(), StateDescription{}));
    QApplication::processEvents();
    shown.clear();
    for (const QLabel* label : screen->details()->content()->findChildren<QLabel*>()) {
        if (label->isVisibleTo(screen.get())) {
            shown.push_back(label->text());
        }
    }
    for (const char* gone : {"Last control attempt", "Diagnostic code", "Fan 2 slow",
                             "forecast_risk · os_thermal_pressure_restore"}) {
        EXPECT_FALSE(shown.contains(QString::fromUtf8(gone))) << gone;
    }
}

// New inputs, then the layout passes that they start.
void settle() {
    // One pass is not always enough. Handling a layout request can post further events, such as
    // resizes and new layout requests, which the next pass then processes.
    for (int pass = 0; pass < 6; ++pass) {
        QApplication::processEvents();
    }
}

// Where each part of the page and each profile card lies, in the page's coordinates.
std::vector<QRect> placesOf(const CoolingScreen& screen) {
    // Places are taken in the coordinates of the scroll area's page widget, so scrolling does not
    // move them. The cards come from findChildren, whose order stays the same while the cards are
    // not recreated.
    std::vector<QRect> places;
    for (const char* identifier : {"cooling.active-mode", "cooling.profile-picker", "cooling.custom-profiles",
                                   "cooling.cool-now.begin"}) {
        const QWidget* widget = part(screen, identifier);
        places.emplace_back(widget->mapTo(screen.widget(), QPoint()), widget->size());
    }
    for (const CoolingProfileCard* card : screen.findChildren<CoolingProfileCard*>()) {
        places.emplace_back(card->mapTo(screen.widget(), QPoint()), card->size());
    }
    return places;
}

TEST(CoolingScreen, AProfileBecomingEffectiveMovesNothingUnderThePointer) {
    // Balanced requested while macOS still owns the fans, then in force: the header's requested line goes
    // and the card's "Active" line comes, in the space kept for each.
    const auto screen = shownScreen(inputs(typicalMachine(), StateDescription{
                                                                 .requested = CoolingProfile::balanced,
                                                                 .effective = CoolingProfile::appleSystem,
                                                                 .phase = CoolingControlPhase::appleOwned,
                                                             }));
    settle();
    ASSERT_TRUE(part(*screen, "cooling.requested-profile")->isVisible());
    // Every rect, position and size, must match exactly, so a one-pixel shift of any part or card
    // fails.
    const std::vector<QRect> before = placesOf(*screen);
    screen->setInputs(inputs(typicalMachine(), StateDescription{}));
    settle();
    ASSERT_FALSE(part(*screen, "cooling.requested-profile")->isVisible());
    EXPECT_EQ(placesOf(*screen), before);
    // And back.
    screen->setInputs(inputs(typicalMachine(), StateDescription{.requested = CoolingProfile::balanced,
                                                                .effective = CoolingProfile::appleSystem,
                                                                .phase = CoolingControlPhase::appleOwned}));
    settle();
    // Returning to requested-but-not-effective must restore the same places, so the rule holds in
    // both directions.
    EXPECT_EQ(placesOf(*screen), before);
}

TEST(CoolingScreen, TheHeaderAndTheCardsKeepTheirSizesWhateverTheScriptOfTheProfilesName) {
    // The isolates around a custom profile's name take a font whose line is taller than the title's, as a
    // name's own script may.
    const test::AddedIsolatesFont isolatesFont;
    // If the isolates fall to another family than the application font, the test skips and names
    // that family. Finding no such family at all is a failure.
    ASSERT_TRUE(isolatesFont.added());
    if (!isolatesFont.takesTheIsolatesOf(QApplication::font())) {
        const QString other = test::familyWithTheIsolates();
        ASSERT_FALSE(other.isEmpty()) << test::isolatesTakeNoFont;
        GTEST_SKIP() << test::isolatesTakeAnotherFont << other.toStdString();
    }
    SnapshotDescription machine = typicalMachine();
    // Two custom names: one in Latin letters and one given as Unicode escapes in another script.
    machine.customProfiles = {customProfile(profileID(1), "Quiet desk"),
                              customProfile(profileID(2), "\u05E9\u05E7\u05D8")};
    // A built-in profile, whose title is no name, or a custom one.
    const auto showing = [&machine](std::optional<std::uint8_t> custom) {
        SnapshotDescription snapshot = machine;
        snapshot.selectedCustomProfileID = custom ? std::optional(profileID(*custom)) : std::nullopt;
        // A custom selection requests the custom profile and otherwise Balanced, each also
        // effective, so the header shows it as in force.
        const CoolingProfile profile = custom ? CoolingProfile::custom : CoolingProfile::balanced;
        return inputs(snapshot, StateDescription{.requested = profile, .effective = profile});
    };
    const auto screen = shownScreen(showing(std::nullopt));
    settle();
    // A window just tall enough for the page: one pixel more of header would need a scroll bar.
    const int pageHeight = screen->widget()->heightForWidth(screen->viewport()->width());
    ASSERT_GT(pageHeight, 0);
    // With the window this tight, a taller header would bring a scroll bar. That bar narrows the
    // viewport and so the cards, and the width comparison would catch it.
    screen->resize(screen->width(), pageHeight);
    settle();
    // The header's width and height, then each card's.
    const auto sizes = [&screen] {
        std::vector<std::pair<int, int>> found;
        const QWidget* header = part(*screen, "cooling.active-mode");
        found.emplace_back(header->width(), header->height());
        for (const CoolingProfileCard* card : screen->findChildren<CoolingProfileCard*>()) {
            found.emplace_back(card->width(), card->height());
        }
        return found;
    };
    const std::vector<std::pair<int, int>> builtIn = sizes();
    // The sequence 1, 2, 1 and none switches between the two names and finally back to a built-in
    // profile. Each switch and the return must leave every size as it was with Balanced.
    for (const std::optional<std::uint8_t> custom :
         {std::optional<std::uint8_t>(1), std::optional<std::uint8_t>(2), std::optional<std::uint8_t>(1),
          std::optional<std::uint8_t>()}) {
        // The trace shows the custom profile's number, or 0 for the built-in profile.
        SCOPED_TRACE(custom ? int(*custom) : 0);
        screen->setInputs(showing(custom));
        settle();
        EXPECT_EQ(sizes(), builtIn);
    }
}

TEST(CoolingScreen, ThePageScrollsNoFurtherThanItsLastPart) {
    // Three window sizes, one of them much wider than tall, each with a fresh screen.
    for (const QSize size : {QSize(750, 660), QSize(650, 500), QSize(1000, 400)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const auto screen = shownScreen(inputs(typicalMachine()));
        screen->resize(size);
        settle();
        for (const bool expanded : {false, true}) {
            static_cast<Disclosure*>(part(*screen, "cooling.details"))->setExpanded(expanded);
            settle();
            const QWidget* last = part(*screen, "cooling.details");
            const int lastBottom = last->mapTo(screen->widget(), QPoint(0, last->height())).y();
            // The scroll bar's maximum plus the viewport height is the full height of the page.
            // For example, with the details ending at 900 and a viewport 400 high, the page may
            // end anywhere from 900 to 928.
            const int pageEnd = screen->verticalScrollBar()->maximum() + screen->viewport()->height();
            // The page's own padding below its last part, or the window's height when it is all in view.
            EXPECT_LE(pageEnd, std::max(lastBottom + 28, screen->viewport()->height())) << expanded;
            EXPECT_GE(pageEnd, lastBottom) << expanded;
        }
    }
}

TEST(CoolingScreen, EveryIdentifierIsInTheTreeAndEveryEnabledControlNamed) {
    // The first inputs put most optional parts on screen at once: a requested but not effective
    // profile, an unregistered helper, an action error and a pending return to Apple. The other
    // two cover Cool Now running and a fanless machine.
    CoolingScreenInputs setup =
        inputs(typicalMachine(), StateDescription{.requested = CoolingProfile::calm,
                                                  .effective = CoolingProfile::appleSystem,
                                                  .phase = CoolingControlPhase::appleOwned,
                                                  .helper = HelperProvisioningStatus::notRegistered});
    setup.helperServiceEnabled = false;
    setup.helperServiceActionTitle = QStringLiteral("Enable Fan Control");
    setup.actionError = QStringLiteral("Could not apply Calm.");
    setup.pendingIntent = CoolingIntent::returnToAppleSystem();
    CoolingScreenInputs running = inputs(typicalMachine(), StateDescription{.coolNow = coolNowRunning()});
    CoolingScreenInputs fanless = inputs({.capability = fanlessConfirmed}, std::nullopt);

    const char* identifiers[] = {
        "cooling.active-mode",
        "cooling.requested-profile",
        "cooling.pending",
        "cooling.fanless",
        "cooling.profile-picker",
        "cooling.profile.calm",
        "cooling.profile.balanced",
        "cooling.profile.aggressive",
        "cooling.profile.systemMaximum",
        "cooling.custom-profiles",
        "cooling.cool-now.active",
        "cooling.cool-now.stop",
        "cooling.cool-now.begin",
        "cooling.return-to-apple",
        "cooling.decision-details",
        "cooling.action-error",
        "cooling.control-blocker",
        "cooling.enable-fan-control",
        "cooling.safety-note",
        "cooling.details",
    };
    for (CoolingScreenInputs* given : {&setup, &running, &fanless}) {
        const auto screen = shownScreen(*given);
        EXPECT_EQ(screen->objectName(), "cooling.screen");
        EXPECT_EQ(screen->accessibleName(), "Cooling");
        for (const char* identifier : identifiers) {
            // Each identifier must name exactly one widget in each screen, shown or hidden. So
            // even in the fanless screen the replaced controls exist, hidden, and no name is
            // reused.
            EXPECT_EQ(screen->findChildren<QWidget*>(QString::fromLatin1(identifier)).size(), 1)
                << identifier;
        }
        // Both disclosures are opened so that the buttons inside them also take part in the naming
        // check.
        screen->details()->setExpanded(true);
        screen->decisionDisclosure()->disclosure()->setExpanded(true);
        QApplication::processEvents();
        for (const QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
            // Each visible, enabled button needs text or an accessible name, so a button showing
            // only an icon must carry an accessible name.
            if (button->isVisibleTo(screen.get()) && button->isEnabled()) {
                EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty())
                    << button->metaObject()->className() << " " << button->objectName().toStdString();
            }
        }
    }
}

} // namespace
} // namespace orvella::cooling_screen_tests
