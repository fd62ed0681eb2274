// The settings screen offscreen: the groups of each kind of Mac, the buttons that swap with their inputs,
// the confirmation before the history is deleted, the version texts and the legal documents.
#include "AppTestSupport.hpp"

#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace orvella {
namespace {

// Records, in call order, the name of each action the view calls.
struct RecordedSettings {
    std::vector<std::string> calls;

    SettingsView::Actions actions() {
        // Both lambdas take name by value, so each action keeps its own copy of the name. Every
        // action captures this, so the RecordedSettings must outlive the view.
        const auto named = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        return {.enableMonitoring = named("enableMonitoring"),
                .disableMonitoring = named("disableMonitoring"),
                .enableFanControlService = named("enableFanControlService"),
                .deleteHistory = named("deleteHistory"),
                .openUserLogFolder = named("openUserLogFolder"),
                .openHelperLogFolder = named("openHelperLogFolder"),
                .shareDiagnostics = named("shareDiagnostics"),
                .showMenuBarItem = named("showMenuBarItem"),
                .openLegalDocument =
                    [this](LegalDocument document) {
                        // A legal document is recorded as "open:" plus its raw value, for example
                        // "open:license".
                        calls.push_back("open:" + std::string(rawValue(document)));
                    },
                .openWebsite = named("openWebsite")};
    }
};

// The inputs are built from the typical snapshot with only the capability changed. "<b>" in the
// status tests for plain text, and "&" in the title tests for mnemonics.
SettingsInputs inputs(CoolingCapability capability, bool monitoringEnabled = true,
                      bool helperEnabled = false) {
    return SettingsInputs{
        .capability =
            test::changed(test::typicalShellSnapshot(), {.capability = std::move(capability)}).capability(),
        .serviceStatus = QStringLiteral("Running <b>"),
        .monitoringEnabled = monitoringEnabled,
        .helperServiceStatus = QStringLiteral("Not enabled"),
        .helperServiceEnabled = helperEnabled,
        .helperServiceActionTitle = QStringLiteral("Enable Fan & Control"),
    };
}

// The controllable capability that most tests use.
const CoolingCapability controllable = CoolingCapability::controllable("mac16-5.fan-pair");

// The view is resized, shown, and given one event pass, so layout and visibility are settled
// before queries. The recorded settings are passed by reference and must outlive the view.
std::unique_ptr<SettingsView> shownSettings(SettingsInputs given, RecordedSettings& recorded,
                                            ProductInformation product = ProductInformation::orvella("1.2",
                                                                                                     "45")) {
    auto view = std::make_unique<SettingsView>(std::move(given), recorded.actions(), std::move(product));
    view->resize(750, 660);
    view->show();
    QApplication::processEvents();
    return view;
}

// The lookup by object name searches all descendants. A widget that is missing or hidden relative
// to root both come back as nullptr, so tests treat hidden as absent.
QWidget* shown(const QWidget& root, const QString& identifier) {
    auto* found = root.findChild<QWidget*>(identifier);
    return found != nullptr && found->isVisibleTo(&root) ? found : nullptr;
}

// Scrolls the control into view, as a user would, and clicks it.
void click(QAbstractButton* button) {
    // The settings view is itself a scroll area and the button's window. For any other window the
    // test clicks without scrolling.
    auto* screen = qobject_cast<QScrollArea*>(button->window());
    if (screen != nullptr) {
        screen->ensureWidgetVisible(button);
        QApplication::processEvents();
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// An ASSERT failure here returns only from this helper. The calling test goes on and is marked
// failed.
void press(const QWidget& root, const QString& identifier) {
    auto* button = qobject_cast<QAbstractButton*>(shown(root, identifier));
    ASSERT_NE(button, nullptr) << identifier.toStdString();
    click(button);
}

// Matches only a visible label whose whole text equals text.
bool showsText(const QWidget& root, const QString& text) {
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&root)) {
            return true;
        }
    }
    return false;
}

TEST(SettingsView, FanControlIsShownBetweenMonitoringAndTheMenuBarOnAControllableMacOnly) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    EXPECT_EQ(view->objectName(), "settings.screen");
    ASSERT_NE(shown(*view, "settings.enable-fan-control"), nullptr);
    // Positions are mapped into the scroll area's content widget, so the order holds at any scroll
    // offset.
    const int fanControlTop = view->fanControlGroup()->mapTo(view->widget(), QPoint()).y();
    EXPECT_LT(shown(*view, "settings.disable-monitoring")->mapTo(view->widget(), QPoint()).y(),
              fanControlTop);
    EXPECT_GT(shown(*view, "settings.show-menu-bar-item")->mapTo(view->widget(), QPoint()).y(),
              fanControlTop);
    // Monitoring-only, confirmed fanless and degraded Macs all hide the whole fan-control group,
    // not just its button.
    for (const auto& capability :
         {CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::previewOS),
          CoolingCapability::fanlessConfirmed("mac14-2.fanless"),
          CoolingCapability::degraded("Fans disagree.")}) {
        view->setInputs(inputs(capability));
        EXPECT_EQ(shown(*view, "settings.enable-fan-control"), nullptr);
        EXPECT_FALSE(view->fanControlGroup()->isVisibleTo(view.get()));
    }
}

TEST(SettingsView, ARegisteredHelperShowsTheGreenLabelInPlaceOfTheButton) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    auto* enable = qobject_cast<QPushButton*>(shown(*view, "settings.enable-fan-control"));
    ASSERT_NE(enable, nullptr);
    // The title as given: its "&" is a character, not a mnemonic.
    EXPECT_EQ(enable->text(), "Enable Fan && Control");
    press(*view, "settings.enable-fan-control");
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"enableFanControlService"});
    EXPECT_FALSE(showsText(*view, "Control service registered"));

    // The third argument marks the helper service as enabled.
    view->setInputs(inputs(controllable, true, true));
    EXPECT_EQ(shown(*view, "settings.enable-fan-control"), nullptr);
    EXPECT_TRUE(showsText(*view, "Control service registered"));
}

// The hints send the user to what a Linux desktop shows: the administrator prompt, the panel's settings.
TEST(SettingsView, TheHintsNameTheAdministratorPromptAndTheDesktopsTraySettings) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    EXPECT_TRUE(showsText(*view, "An administrator prompt may ask for approval before the service can run."));
    EXPECT_TRUE(
        showsText(*view, "If the desktop hides tray items, allow Orvella in its panel or tray settings."));
    // No label may point at places the desktop here does not have.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        for (const char* elsewhere : {"System Settings", "Login Items"}) {
            EXPECT_FALSE(label->text().contains(QLatin1String(elsewhere))) << label->text().toStdString();
        }
    }
}

TEST(SettingsView, TheMonitoringButtonSwapsTitleActionAndIdentifierTogether) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable, true), recorded);
    // With monitoring on, the button says "Disable Monitoring". The enable identifier is not on
    // any widget at all, not even a hidden one.
    EXPECT_EQ(view->monitoringButton()->text(), "Disable Monitoring");
    EXPECT_EQ(view->findChild<QWidget*>("settings.enable-monitoring"), nullptr);
    press(*view, "settings.disable-monitoring");
    view->setInputs(inputs(controllable, false));
    EXPECT_EQ(view->monitoringButton()->text(), "Enable Monitoring");
    EXPECT_EQ(view->findChild<QWidget*>("settings.disable-monitoring"), nullptr);
    press(*view, "settings.enable-monitoring");
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"disableMonitoring", "enableMonitoring"}));
    // Statuses are shown verbatim, never as markup.
    EXPECT_TRUE(showsText(*view, "Running <b>"));
}

// Cancel, Escape and Confirm are tried in turn. Only Confirm calls deleteHistory, and it calls it
// once.
TEST(SettingsView, OnlyTheConfirmationsDeleteHistoryDeletesAndOnlyOnce) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    EXPECT_FALSE(view->confirmsDeletion());
    press(*view, "settings.delete-history");
    ASSERT_TRUE(view->confirmsDeletion());
    ConfirmationDialog* dialog = view->deletionConfirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Delete all local performance history?");
    // WindowModal blocks only the settings window while the dialog is open.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(recorded.calls.empty());
    QTest::mouseClick(dialog->findChild<QPushButton*>("settings.delete-history.cancel"), Qt::LeftButton);
    EXPECT_FALSE(view->confirmsDeletion());
    EXPECT_TRUE(recorded.calls.empty());

    press(*view, "settings.delete-history");
    ASSERT_TRUE(view->confirmsDeletion());
    // Escape dismisses like Cancel.
    QTest::keyClick(view->deletionConfirmation(), Qt::Key_Escape);
    EXPECT_FALSE(view->confirmsDeletion());

    press(*view, "settings.delete-history");
    QTest::mouseClick(
        view->deletionConfirmation()->findChild<QPushButton*>("settings.delete-history.confirm"),
        Qt::LeftButton);
    EXPECT_FALSE(view->confirmsDeletion());
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"deleteHistory"});
}

TEST(SettingsView, VersionsReleaseNotesAndThisMac) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    // These values come from the typical snapshot and from ProductInformation "1.2" and "45",
    // which gives "1.2 (45)".
    EXPECT_TRUE(showsText(*view, "15.5 (24F74)"));
    EXPECT_TRUE(showsText(*view, "Mac16,5"));
    EXPECT_TRUE(showsText(*view, "1.2 (45)"));
    EXPECT_TRUE(showsText(*view, "What\u2019s new in 0.7.0"));
    // Older versions stay hidden until the disclosure's toggle is clicked.
    EXPECT_FALSE(view->showsVersionHistory());
    EXPECT_FALSE(showsText(*view, "0.1.0"));
    click(view->versionHistory()->toggle());
    EXPECT_TRUE(view->showsVersionHistory());
    EXPECT_TRUE(showsText(*view, "0.1.0"));
    EXPECT_TRUE(showsText(*view, "Local system monitoring, application impact and bounded history."));
}

TEST(SettingsView, TheLegalDocumentsInTheirOrderAndTheOtherActions) {
    RecordedSettings recorded;
    const auto view = shownSettings(inputs(controllable), recorded);
    std::vector<std::string> titles;
    // Identifiers follow "settings.legal." plus the raw value, for example
    // "settings.legal.license". Titles and calls both follow the order of allLegalDocuments.
    for (const LegalDocument document : allLegalDocuments) {
        const QString identifier =
            QStringLiteral("settings.legal.") + QString::fromLatin1(rawValue(document));
        titles.push_back(qobject_cast<QPushButton*>(shown(*view, identifier))->text().toStdString());
        press(*view, identifier);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Open-source license", "Privacy policy", "Security policy",
                                        "Terms of use", "Contribution rules", "Third-party notices"}));
    press(*view, "settings.show-menu-bar-item");
    press(*view, "settings.share-diagnostics");
    // The log buttons are found by their titles, not by identifiers.
    for (const char* title : {"Open App Logs", "Open Helper Logs"}) {
        for (QPushButton* button : view->findChildren<QPushButton*>()) {
            if (button->text() == title) {
                click(button);
            }
        }
    }
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"open:license", "open:privacy", "open:security", "open:terms",
                                        "open:contributing", "open:thirdPartyNotices", "showMenuBarItem",
                                        "shareDiagnostics", "openUserLogFolder", "openHelperLogFolder"}));
}

// The shell opens the site, and says so when no browser could.
TEST(SettingsView, TheWebSiteLinkIsTitledWithItsHostAndOpensTheSite) {
    RecordedSettings recorded;
    const ProductInformation product = ProductInformation::orvella("1.2", "45");
    const auto view = shownSettings(inputs(controllable), recorded, product);
    auto* link = qobject_cast<QPushButton*>(shown(*view, "settings.website"));
    ASSERT_NE(link, nullptr);
    // The link's text is just the host of the product's website URL.
    EXPECT_EQ(link->text(), product.websiteURL().host());
    click(link);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{"openWebsite"});
}

} // namespace
} // namespace orvella
