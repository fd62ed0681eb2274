// The custom profiles section offscreen: rows kept by identifier, their marks and limits, the editor and
// the delete confirmation it opens, and what happens while an intent is pending or the section hides.
#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilesSection.hpp>
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvella::custom_profiles_section_tests {
namespace {

// What the section's three callbacks received, in call order, so a test can check which actions
// left the section, with what values and how often.
struct Recorded {
    std::vector<CustomCoolingProfile> saved;
    std::vector<UUID> selected;
    std::vector<UUID> deleted;
};

// Holds the window that parents the section, and the calls it records. Because calls is declared
// before window, it is destroyed after it, so the section dies before the Recorded its callbacks
// point into.
struct Shown {
    Recorded calls;
    std::unique_ptr<QWidget> window;
    // Owned by window as its Qt parent, never deleted here.
    CustomProfilesSection* section = nullptr;
};

// Builds a section whose callbacks only record, gives it the inputs, the optional temperature and
// the fan readings, then shows it in a 720 by 640 window. Returned on the heap so the Recorded the
// lambdas point to keeps its address.
std::unique_ptr<Shown> shownSection(CustomProfilesSectionInputs inputs,
                                    std::optional<double> temperature = std::nullopt,
                                    std::vector<double> rpm = {}) {
    auto shown = std::make_unique<Shown>();
    shown->window = std::make_unique<QWidget>();
    // The lambdas capture this pointer rather than Shown itself, which stays valid because Shown
    // never moves once made.
    Recorded* calls = &shown->calls;
    shown->section = new CustomProfilesSection(
        {
            .saveProfile = [calls](const CustomCoolingProfile& profile) { calls->saved.push_back(profile); },
            .selectProfile = [calls](const UUID& id) { calls->selected.push_back(id); },
            .deleteProfile = [calls](const UUID& id) { calls->deleted.push_back(id); },
        },
        shown->window.get());
    shown->section->setInputs(std::move(inputs), temperature, std::move(rpm));
    shown->window->resize(720, 640);
    shown->window->show();
    // Lets the pending show and layout events run, so visibility and geometry are settled before
    // the test reads them.
    QApplication::processEvents();
    return shown;
}

// Delivers every posted DeferredDelete event now, so objects released with deleteLater are
// destroyed and a QPointer to them turns null.
void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Inputs with only the list set: no selection, no pending intent, not disabled.
CustomProfilesSectionInputs listOf(std::vector<CustomCoolingProfile> profiles) {
    return {.profiles = std::move(profiles)};
}

TEST(CustomProfilesSection, EmptyListShowsTheHeaderAndTheEmptyState) {
    const auto shown = shownSection({});
    CustomProfilesSection& section = *shown->section;
    EXPECT_EQ(section.objectName(), "cooling.custom-profiles");
    EXPECT_TRUE(section.rows().empty());
    EXPECT_TRUE(section.emptyState()->isVisible());
    EXPECT_TRUE(section.newProfileButton()->isEnabled());
    EXPECT_EQ(section.newProfileButton()->objectName(), "custom-profile.new");
    EXPECT_EQ(section.emptyStateButton()->text(), "Create your first temperature curve");

    // The empty state's own button opens the editor in its new-profile form, like the header's New
    // button.
    QTest::mouseClick(section.emptyStateButton(), Qt::LeftButton);
    ASSERT_NE(section.editor(), nullptr);
    EXPECT_TRUE(section.editor()->isVisible());
    EXPECT_EQ(section.editor()->titleLabel()->text(), "New profile");
}

TEST(CustomProfilesSection, RowsShowIdentifiersMarksAndMenusFromTheInputs) {
    // The fixture's marks, checked below, are these: row 1 is selected and row 2 has a pending
    // intent, the other row neither.
    const auto shown = shownSection(test::threeProfilesOneSelectedOnePending());
    CustomProfilesSection& section = *shown->section;
    ASSERT_EQ(section.rows().size(), 3U);
    EXPECT_FALSE(section.emptyState()->isVisible());
    const auto* first =
        section.findChild<QAbstractButton*>("custom-profile.select.A1B2C3D4-E5F6-4A7B-8C9D-000000000001");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, section.rows()[0]->selectButton());
    // Names are wrapped in U+2068 and U+2069, first strong isolate and pop directional isolate, so
    // a right-to-left name cannot reorder the text around it.
    EXPECT_EQ(section.rows()[0]->nameLabel()->text(), u"\u2068Quiet\u2069");
    // Points stored as a fraction of full speed show as percentages: 0 gives 0% and 1 gives 100%.
    EXPECT_EQ(section.rows()[0]->summaryLabel()->text(), "60°C · 0% → 95°C · 100%");
    // Row 3's first point lies at 72.5 °C only in the middle; its summary uses the first and the last.
    EXPECT_EQ(section.rows()[2]->summaryLabel()->text(), "50°C · 10% → 90°C · 100%");

    struct Mark {
        bool selected;
        bool spinner;
    };
    // Expected per row: index 0 shows nothing, index 1 shows Selected, index 2 shows the spinner.
    const Mark marks[] = {{false, false}, {true, false}, {false, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        const CustomProfileRowView* row = section.rows()[i];
        EXPECT_EQ(row->selectedMark()->isVisible(), marks[i].selected) << i;
        EXPECT_EQ(row->pendingIndicator()->isVisible(), marks[i].spinner) << i;
        // While any intent is pending the menus wait; selecting does not.
        EXPECT_FALSE(row->actionsButton()->isEnabled()) << i;
        EXPECT_TRUE(row->selectButton()->isEnabled()) << i;
    }

    // "Selected" is written in the purple of its check mark, though it sits inside the select button, whose
    // labels draw in the button's text colour.
    const auto* selectedText = section.rows()[1]->selectedMark()->findChild<DataLabel*>();
    ASSERT_NE(selectedText, nullptr);
    EXPECT_EQ(selectedText->text(), "Selected");
    // The role stays ButtonText while the label's palette sets that role to the purple tint, so
    // the button's text colour is what is replaced.
    EXPECT_EQ(selectedText->foregroundRole(), QPalette::ButtonText);
    EXPECT_EQ(selectedText->palette().color(selectedText->foregroundRole()),
              tintTextColour(PresentationTint::purple, selectedText->palette()));

    // The spinner wins over "Selected" for the selected row itself.
    CustomProfilesSectionInputs selectedAndPending = test::threeProfilesOneSelectedOnePending();
    // The pending intent now targets profile 2, which is also the selected one.
    selectedAndPending.pendingIntent = CoolingIntent::selectCustomProfile(test::profileID(2));
    section.setInputs(selectedAndPending, std::nullopt, {});
    EXPECT_FALSE(section.rows()[1]->selectedMark()->isVisible());
    EXPECT_TRUE(section.rows()[1]->pendingIndicator()->isVisible());

    // A selected identifier while a built-in profile is requested selects nothing.
    CustomProfilesSectionInputs builtIn = test::threeProfilesOneSelectedOnePending();
    builtIn.requestedProfile = CoolingProfile::balanced;
    builtIn.pendingIntent.reset();
    // disabled turns off selecting, yet with no intent pending the menus come back on.
    builtIn.disabled = true;
    section.setInputs(builtIn, std::nullopt, {});
    for (const CustomProfileRowView* row : section.rows()) {
        EXPECT_FALSE(row->isSelected());
        EXPECT_FALSE(row->selectedMark()->isVisible());
        EXPECT_FALSE(row->selectButton()->isEnabled());
        EXPECT_TRUE(row->actionsButton()->isEnabled());
    }
    // Neither disabled nor a requested built-in profile blocks New.
    EXPECT_TRUE(section.newProfileButton()->isEnabled());
}

TEST(CustomProfilesSection, RowsAreKeptByIdentifierAndUpdatedInPlace) {
    const auto shown = shownSection(listOf(test::threeProfiles()));
    CustomProfilesSection& section = *shown->section;
    const std::vector<CustomProfileRowView*> before = section.rows();
    // Row of profile 1, which the next list drops; it becomes null only after deferred deletes
    // run.
    QPointer<CustomProfileRowView> removed = before[0];

    std::vector<CustomCoolingProfile> next = test::threeProfiles();
    // Same identifier as before with a new name and points, so its row is updated rather than
    // rebuilt.
    next[2] = test::customProfile("Render overnight", {{45, 0}, {90, 1}}, test::profileID(3));
    // The next list is reversed and shorter: profile 3, then profile 2.
    section.setInputs(listOf({next[2], next[1]}), std::nullopt, {});
    ASSERT_EQ(section.rows().size(), 2U);
    // The same row objects come back in the new order.
    EXPECT_EQ(section.rows()[0], before[2]);
    EXPECT_EQ(section.rows()[1], before[1]);
    EXPECT_EQ(section.rows()[0]->nameLabel()->text(), u"\u2068Render overnight\u2069");
    EXPECT_EQ(section.rows()[0]->summaryLabel()->text(), "45°C · 0% → 90°C · 100%");
    // Shown in list order on screen too.
    QApplication::processEvents();
    // The layout positions are read only after the processEvents above has let it run.
    EXPECT_LT(section.rows()[0]->y(), section.rows()[1]->y());
    runDeferredDeletes();
    EXPECT_TRUE(removed.isNull());
}

TEST(CustomProfilesSection, NewProfileStopsAtTwelve) {
    std::vector<CustomCoolingProfile> profiles;
    // Identifiers 1 to 12, twelve profiles in all.
    for (int n = 1; n <= 12; ++n) {
        profiles.push_back(test::customProfile("Curve", {{50, 0}, {90, 1}}, test::profileID(n)));
    }
    const auto shown = shownSection(listOf(profiles));
    EXPECT_FALSE(shown->section->newProfileButton()->isEnabled());
    // The cap blocks only creating: existing rows keep their menus.
    EXPECT_TRUE(shown->section->rows().back()->actionsButton()->isEnabled());
    // Eleven profiles, one under the cap, enable New again.
    profiles.pop_back();
    shown->section->setInputs(listOf(profiles), std::nullopt, {});
    EXPECT_TRUE(shown->section->newProfileButton()->isEnabled());
}

TEST(CustomProfilesSection, SelectEditAndSaveLeaveThroughTheActions) {
    // 80 °C and one fan at 2100 RPM.
    const auto shown = shownSection(test::threeProfilesOneSelectedOnePending(), 80, {2100});
    CustomProfilesSection& section = *shown->section;
    // The selected row, and the one whose selection is pending, are selected again on a click.
    QTest::mouseClick(section.rows()[1]->selectButton(), Qt::LeftButton);
    QTest::mouseClick(section.rows()[2]->selectButton(), Qt::LeftButton);
    // Both clicks are passed on in order, even though profile 2 is already selected and profile 3
    // already pending.
    EXPECT_EQ(shown->calls.selected, (std::vector<UUID>{test::profileID(2), test::profileID(3)}));

    // The same list with no intent pending, so the row menus are enabled and Edit can run.
    section.setInputs(listOf(test::threeProfiles()), 80, {2100});
    section.rows()[0]->editAction()->trigger();
    QPointer<CustomProfileEditor> first = section.editor();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->titleLabel()->text(), "Edit profile");
    EXPECT_EQ(first->nameField()->text(), "Quiet");
    EXPECT_EQ(first->currentTemperatureLabel()->text(), "80°C");
    // Escape closes the editor without saving; editor() is null at once, though the widget itself
    // is deleted later.
    QTest::keyClick(first->nameField(), Qt::Key_Escape);
    EXPECT_EQ(section.editor(), nullptr);
    EXPECT_TRUE(shown->calls.saved.empty());

    // Every Edit builds a fresh editor with the stored values, even for the same profile.
    section.rows()[0]->editAction()->trigger();
    // The editor dismissed above is destroyed only once deferred deletes run.
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(section.editor(), nullptr);
    EXPECT_EQ(section.editor()->nameField()->text(), "Quiet");
    // The open editor follows the snapshots' readings.
    section.setInputs(listOf(test::threeProfiles()), 95.2, {1500, 1600});
    // Temperature shows in whole degrees: 95.2 gives 95°C.
    EXPECT_EQ(section.editor()->currentTemperatureLabel()->text(), "95°C");
    // Several fan readings are joined with " · " before the unit.
    EXPECT_EQ(section.editor()->observedFanSpeedLabel()->text(), "1500 · 1600 RPM");
    QTest::mouseClick(section.editor()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(shown->calls.saved.size(), 1U);
    // Saving an unchanged editor passes the stored profile back equal to the fixture's.
    EXPECT_EQ(shown->calls.saved[0], test::threeProfiles()[0]);
    EXPECT_EQ(section.editor(), nullptr);
    // Saving changes no row: only a later list does.
    EXPECT_EQ(section.rows().size(), 3U);
}

TEST(CustomProfilesSection, DeleteIsCalledOnceOnlyWhenConfirmed) {
    const auto shown = shownSection(listOf(test::threeProfiles()));
    CustomProfilesSection& section = *shown->section;

    // Row 0 is the Quiet profile; its Delete opens a modal confirmation rather than deleting.
    section.rows()[0]->deleteAction()->trigger();
    ConfirmationDialog* box = section.deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->titleLabel()->text(), "Delete this profile?");
    // The name keeps its isolates inside the sentence and on the confirm button.
    EXPECT_EQ(box->messageLabel()->text(), u"The \u2068Quiet\u2069 curve will be removed from this Mac.");
    EXPECT_EQ(box->confirmButton()->text(), u"Delete \u2068Quiet\u2069");
    EXPECT_EQ(box->cancelButton()->text(), "Cancel");
    QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(section.deleteConfirmation(), nullptr);

    section.rows()[0]->deleteAction()->trigger();
    QTest::keyClick(section.deleteConfirmation(), Qt::Key_Escape);
    EXPECT_EQ(section.deleteConfirmation(), nullptr);
    // Return takes the safe choice.
    section.rows()[0]->deleteAction()->trigger();
    QTest::keyClick(section.deleteConfirmation(), Qt::Key_Return);
    EXPECT_EQ(section.deleteConfirmation(), nullptr);
    // Cancel, Escape and Return each closed the confirmation with no delete call.
    EXPECT_TRUE(shown->calls.deleted.empty());

    // The confirmation keeps its copy: the profile may leave the list while it is open.
    section.rows()[1]->deleteAction()->trigger();
    box = section.deleteConfirmation();
    // Profile 2 leaves the list while its confirmation is open.
    section.setInputs(listOf({test::threeProfiles()[0]}), std::nullopt, {});
    QTest::mouseClick(box->confirmButton(), Qt::LeftButton);
    // Confirming still deletes the identifier the dialog was opened for, exactly once.
    EXPECT_EQ(shown->calls.deleted, std::vector<UUID>{test::profileID(2)});
    EXPECT_EQ(section.deleteConfirmation(), nullptr);
}

TEST(CustomProfilesSection, AListUpdateWhileARowsMenuIsOpenKeepsThatRowUntilTheMenuCloses) {
    const auto shown = shownSection(listOf(test::threeProfiles()));
    CustomProfilesSection& section = *shown->section;
    // Tracks whether the row object outlives the list update.
    QPointer<CustomProfileRowView> row = section.rows()[1];
    QTest::mouseClick(row->actionsButton(), Qt::LeftButton);
    ASSERT_TRUE(row->isMenuOpen());

    section.setInputs({}, std::nullopt, {});
    // Even after deferred deletes the row survives because its menu is open; it is only removed
    // from rows().
    runDeferredDeletes();
    ASSERT_FALSE(row.isNull());
    EXPECT_TRUE(section.rows().empty());
    EXPECT_TRUE(section.emptyState()->isVisible());
    // The menu still works on the row's copy, as a click on it would: the menu hides, then Edit runs.
    row->actionsMenu()->hide();
    // Edit on the detached row opens the editor from that row's copy of profile 2.
    row->editAction()->trigger();
    ASSERT_NE(section.editor(), nullptr);
    EXPECT_EQ(section.editor()->nameField()->text(), "Studio");
    runDeferredDeletes();
    // With the menu closed and its action handled, the row is released.
    EXPECT_TRUE(row.isNull());
}

TEST(CustomProfilesSection, ARowThatLeftTheListOffersNothingOnceAnIntentIsInFlight) {
    const auto shown = shownSection(listOf(test::threeProfiles()));
    CustomProfilesSection& section = *shown->section;
    QPointer<CustomProfileRowView> row = section.rows()[1];
    QTest::mouseClick(row->actionsButton(), Qt::LeftButton);
    ASSERT_TRUE(row->isMenuOpen());

    // The row leaves the list with its menu open, then an intent goes out: that row gets no new inputs.
    CustomProfilesSectionInputs inputs;
    // A pending intent for a built-in profile, with an empty list.
    inputs.pendingIntent = CoolingIntent::selectProfile(CoolingProfile::calm);
    section.setInputs(inputs, std::nullopt, {});
    row->actionsMenu()->hide();
    row->deleteAction()->trigger();
    row->editAction()->trigger();
    EXPECT_EQ(section.deleteConfirmation(), nullptr);
    // Neither the delete nor the edit action of the detached row opened anything.
    EXPECT_EQ(section.editor(), nullptr);
}

TEST(CustomProfilesSection, SaveAndUseWaitsWhileACoolingIntentIsPending) {
    CustomProfilesSectionInputs inputs = listOf(test::threeProfiles());
    const auto shown = shownSection(inputs);
    CustomProfilesSection& section = *shown->section;
    // The header's New opens the editor for a fresh profile.
    QTest::mouseClick(section.newProfileButton(), Qt::LeftButton);
    CustomProfileEditor* editor = section.editor();
    ASSERT_NE(editor, nullptr);

    // An intent goes out while the sheet is open: "New profile" stays usable, "Save & Use" waits.
    inputs.pendingIntent = CoolingIntent::selectCustomProfile(test::profileID(1));
    section.setInputs(inputs, std::nullopt, {});
    EXPECT_TRUE(section.newProfileButton()->isEnabled());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    // Return in the name field would save, but Save & Use is waiting, so nothing is recorded and
    // the same editor stays open.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    EXPECT_TRUE(shown->calls.saved.empty());
    EXPECT_EQ(section.editor(), editor);

    inputs.pendingIntent.reset();
    section.setInputs(inputs, std::nullopt, {});
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // With no intent pending, Return saves the default name.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    ASSERT_EQ(shown->calls.saved.size(), 1U);
    EXPECT_EQ(shown->calls.saved[0].name(), "My profile");

    // An editor opened while an intent is already pending starts with "Save & Use" waiting.
    inputs.pendingIntent = CoolingIntent::stopCoolNow();
    section.setInputs(inputs, std::nullopt, {});
    QTest::mouseClick(section.newProfileButton(), Qt::LeftButton);
    ASSERT_NE(section.editor(), nullptr);
    EXPECT_FALSE(section.editor()->saveButton()->isEnabled());
}

TEST(CustomProfilesSection, LeavingTheScreenClosesTheEditorAndTheConfirmation) {
    const auto shown = shownSection(listOf(test::threeProfiles()));
    CustomProfilesSection& section = *shown->section;
    section.rows()[0]->editAction()->trigger();
    ASSERT_NE(section.editor(), nullptr);
    // Hiding the section closes the open editor without saving.
    section.hide();
    EXPECT_EQ(section.editor(), nullptr);

    // Shown again, the section offers its rows' actions once more.
    section.show();
    section.rows()[0]->deleteAction()->trigger();
    ASSERT_NE(section.deleteConfirmation(), nullptr);
    section.hide();
    EXPECT_EQ(section.deleteConfirmation(), nullptr);
    EXPECT_TRUE(shown->calls.saved.empty());
    // Neither closing saved nor deleted anything.
    EXPECT_TRUE(shown->calls.deleted.empty());
}

TEST(CustomProfilesSection, EveryEnabledControlIsNamed) {
    // Checked both with no profiles (empty state) and with three rows.
    for (CustomProfilesSectionInputs inputs :
         {CustomProfilesSectionInputs{}, listOf(test::threeProfiles())}) {
        const auto shown = shownSection(inputs);
        for (const QAbstractButton* button : shown->section->findChildren<QAbstractButton*>()) {
            // Only buttons visible within the section and enabled must have a name: either text or
            // an accessible name.
            if (button->isVisibleTo(shown->section) && button->isEnabled()) {
                EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
                    << button->metaObject()->className();
            }
        }
    }
    const auto shown = shownSection(listOf(test::threeProfiles()));
    EXPECT_EQ(shown->section->rows()[0]->actionsButton()->accessibleName(), "Profile actions");
    // An icon-only select button takes the profile's isolated name as its accessible name.
    EXPECT_EQ(shown->section->rows()[0]->selectButton()->accessibleName(), u"\u2068Quiet\u2069");
}

} // namespace
} // namespace orvella::custom_profiles_section_tests
