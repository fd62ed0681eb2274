// The custom profile editor offscreen: titles and pickers, "Save & Use" and its keys, the stepper and the
// slider, point limits, the live preview and the names of its controls.
#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <AppWidgets/CustomProfiles/CustomCurveChart.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilePointRow.hpp>
#include <AppWidgets/CustomProfiles/SegmentedPicker.hpp>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace orvella::custom_profile_editor_tests {
namespace {

using Points = std::vector<CustomCurvePoint>;

// Pairs the editor with every profile its save callback has received, so a test can tell whether a
// save happened by checking the size of `saved`.
struct OpenEditor {
    std::vector<CustomCoolingProfile> saved;
    // Declared after `saved`, so the editor is destroyed first and its callback never outlives the
    // vector it appends to.
    std::unique_ptr<CustomProfileEditor> editor;
};

// An editor opened as the section opens it, recording every save; tall enough that every control lies
// inside the scroll area's view, where a real click reaches it.
std::unique_ptr<OpenEditor> openEditor(std::optional<CustomCoolingProfile> profile,
                                       std::optional<double> temperature = std::nullopt,
                                       std::vector<double> rpm = {}) {
    // Heap-allocated so the raw pointer captured by the save callback stays valid after the holder
    // is returned from this function.
    auto open = std::make_unique<OpenEditor>();
    // An empty profile opens the editor for a new profile. The temperature and RPM values seed the
    // live preview before any call to `setLiveReadings`.
    open->editor = std::make_unique<CustomProfileEditor>(
        std::move(profile), temperature, std::move(rpm),
        [recorded = open.get()](const CustomCoolingProfile& saved) { recorded->saved.push_back(saved); });
    open->editor->resize(700, 1500);
    // QDialog::open shows the dialog window-modal, which the first test checks through
    // `windowModality`.
    open->editor->open();
    // Lets the show and layout events run so that widget geometry is settled before QTest delivers
    // clicks at positions.
    QApplication::processEvents();
    return open;
}

// Replaces the name as the user would: select everything, then type.
void typeName(CustomProfileEditor& editor, const QString& name) {
    QLineEdit* field = editor.nameField();
    // Deleting the selection first means an empty name leaves the field empty: the following
    // `keyClicks` then types nothing.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
}

Points pointsOf(const CustomProfileEditor& editor) {
    // Returns a copy of the points, so a vector taken before a click keeps its old values for
    // comparison.
    return editor.logic().draft().points;
}

// The ASSERT returns only from this helper. The tolerance absorbs thirds such as 20.0 / 3, which a
// double cannot hold exactly.
void expectPoints(const Points& actual, const Points& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].temperatureCelsius, expected[i].temperatureCelsius, 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].normalizedDemand, expected[i].normalizedDemand, 1e-9) << "point " << i;
    }
}

QString checkedSegment(const SegmentedPicker* picker) {
    // Expects the picker to have a current index that names an existing segment.
    return picker->segment(picker->currentIndex())->text();
}

TEST(CustomProfileEditor, NewAndEditedProfilesOpenWithTheirTitlesPickersAndPoints) {
    // With no profile, the draft is seeded from the "Balanced" template. Its four points are
    // spread evenly from 72 to 92 °C, each 20/3 degrees and a third of demand apart.
    const auto created = openEditor(std::nullopt);
    CustomProfileEditor& fresh = *created->editor;
    EXPECT_EQ(fresh.titleLabel()->text(), "New profile");
    EXPECT_EQ(fresh.nameField()->text(), "My profile");
    ASSERT_NE(fresh.templatePicker(), nullptr);
    EXPECT_EQ(checkedSegment(fresh.templatePicker()), "Balanced");
    EXPECT_EQ(checkedSegment(fresh.assistancePicker()), "Prediction assisted");
    EXPECT_TRUE(fresh.saveButton()->isEnabled());
    EXPECT_EQ(fresh.windowModality(), Qt::WindowModal);
    // Building the rows writes nothing back: 78.67 °C is shown as 79°C and stays 78.67.
    expectPoints(pointsOf(fresh), {{72, 0}, {72 + 20.0 / 3, 1.0 / 3}, {72 + 40.0 / 3, 2.0 / 3}, {92, 1}});
    ASSERT_EQ(fresh.pointRows().size(), 4U);
    // 72 + 20/3 ≈ 78.67 rounds to 79 in the label. A demand of 1/3 rounds to 33%, and the row
    // number counts from 1.
    EXPECT_EQ(fresh.pointRows()[1]->temperatureLabel()->text(), "79°C");
    EXPECT_EQ(fresh.pointRows()[1]->demandLabel()->text(), "33%");
    EXPECT_EQ(fresh.pointRows()[1]->numberLabel()->text(), "2");

    const auto edited = openEditor(test::customProfile("Quiet", {{50, 0}, {65, 0.4}, {90, 1}}));
    CustomProfileEditor& stored = *edited->editor;
    EXPECT_EQ(stored.titleLabel()->text(), "Edit profile");
    // An existing profile offers no template. The loop below also checks that no widget, hidden or
    // not, still carries the "Start from" name.
    EXPECT_EQ(stored.templatePicker(), nullptr);
    for (const QWidget* widget : stored.findChildren<QWidget*>()) {
        EXPECT_NE(widget->accessibleName(), "Start from");
    }
    EXPECT_EQ(stored.nameField()->text(), "Quiet");
    EXPECT_EQ(checkedSegment(stored.assistancePicker()), "Curve only");
    EXPECT_EQ(stored.assistanceExplanationLabel()->text(), "Only this temperature curve requests cooling.");
    EXPECT_TRUE(stored.saveButton()->isEnabled());
    expectPoints(pointsOf(stored), {{50, 0}, {65, 0.4}, {90, 1}});

    // Switching the assistance changes the draft and its explanation.
    QTest::mouseClick(stored.assistancePicker()->segment(1), Qt::LeftButton);
    // Segment 1 is the prediction-assisted choice, and the click writes it straight into the
    // draft.
    EXPECT_EQ(stored.logic().draft().assistance, CustomCoolingAssistance::predictionAssisted);
    EXPECT_TRUE(stored.assistanceExplanationLabel()->text().startsWith("Forecasts and confirmed"));
}

TEST(CustomProfileEditor, SaveAndUseFollowsTheNameAsTyped) {
    struct Case {
        const char* label;
        QString name;
        bool allowed;
    };
    // The 48 and 49 character cases fix the length limit at 48. The blank cases show that the
    // check trims whitespace before testing for emptiness.
    const Case cases[] = {
        {"empty", "", false},
        {"blanks", "   ", false},
        {"48 characters", QString(48, 'x'), true},
        {"49 characters", QString(49, 'x'), false},
        {"blanks around a word", "  Quiet  ", true},
    };
    for (const Case& c : cases) {
        const auto open = openEditor(std::nullopt);
        typeName(*open->editor, c.name);
        EXPECT_EQ(open->editor->saveButton()->isEnabled(), c.allowed) << c.label;
        // The draft keeps the name exactly as typed, blanks included. Trimming happens only in the
        // profile handed to the save callback.
        EXPECT_EQ(open->editor->logic().draft().name, c.name.toStdString()) << c.label;
    }
    // A name with blanks around it is saved trimmed.
    const auto open = openEditor(std::nullopt);
    typeName(*open->editor, "  Quiet  ");
    QTest::mouseClick(open->editor->saveButton(), Qt::LeftButton);
    ASSERT_EQ(open->saved.size(), 1U);
    EXPECT_EQ(open->saved[0].name(), "Quiet");
}

TEST(CustomProfileEditor, EscapeCancelsAndReturnSavesOnlyAValidDraft) {
    {
        // Each block opens its own editor, so a rejected or accepted dialog never carries over
        // into the next case.
        const auto open = openEditor(std::nullopt);
        QTest::keyClick(open->editor->nameField(), Qt::Key_Escape);
        EXPECT_FALSE(open->editor->isVisible());
        EXPECT_EQ(open->editor->result(), QDialog::Rejected);
        EXPECT_TRUE(open->saved.empty());
    }
    {
        const auto open = openEditor(std::nullopt);
        // Return on the untouched default name saves at once. The saved profile keeps the id the
        // draft was given when the editor opened.
        QTest::keyClick(open->editor->nameField(), Qt::Key_Return);
        ASSERT_EQ(open->saved.size(), 1U);
        EXPECT_EQ(open->saved[0].name(), "My profile");
        EXPECT_EQ(open->saved[0].id(), open->editor->logic().draft().id);
        EXPECT_FALSE(open->editor->isVisible());
        EXPECT_EQ(open->editor->result(), QDialog::Accepted);
    }
    {
        const auto open = openEditor(std::nullopt);
        typeName(*open->editor, "   ");
        // Return with a blank name saves nothing, and a direct click on Save is refused as well.
        QTest::keyClick(open->editor->nameField(), Qt::Key_Return);
        // Clicked anyway (a stale event), it validates again and stays open.
        open->editor->saveButton()->click();
        EXPECT_TRUE(open->saved.empty());
        EXPECT_TRUE(open->editor->isVisible());
    }
    {
        // A focused "Add point" or "Cancel" never takes Return for itself.
        const auto open = openEditor(test::customProfile("Quiet", {{50, 0}, {65, 0.4}, {90, 1}}));
        // With autoDefault off, neither button becomes the default while focused. Return therefore
        // still reaches Save, which stores all three points.
        for (QPushButton* focused : {open->editor->addPointButton(), open->editor->cancelButton()}) {
            focused->setFocus();
            EXPECT_FALSE(focused->autoDefault());
        }
        QTest::keyClick(open->editor->cancelButton(), Qt::Key_Return);
        ASSERT_EQ(open->saved.size(), 1U);
        EXPECT_EQ(open->saved[0].curve().points().size(), 3U);
    }
}

TEST(CustomProfileEditor, StepperMovesWholeDegreesThroughTheDraftsRules) {
    // The neighbours sit one degree away, so a whole-degree step in either direction would land on
    // a neighbour's temperature. After both clicks the points are exactly as they were.
    const auto open = openEditor(test::customProfile("Tight", {{60, 0.2}, {61, 0.3}, {62, 0.4}}));
    CustomProfilePointRow* middle = open->editor->pointRows()[1];
    QTest::mouseClick(middle->raiseButton(), Qt::LeftButton);
    QTest::mouseClick(middle->lowerButton(), Qt::LeftButton);
    expectPoints(pointsOf(*open->editor), {{60, 0.2}, {61, 0.3}, {62, 0.4}});
    EXPECT_EQ(middle->temperatureLabel()->text(), "61°C");

    // From a stored 78.67 °C one step up is 79.67 °C, not a rounded 80.
    const auto fresh = openEditor(std::nullopt);
    QTest::mouseClick(fresh->editor->pointRows()[1]->raiseButton(), Qt::LeftButton);
    // The step adds one degree to the stored value rather than to the shown one: 78.67 + 1 ≈
    // 79.67, which the label shows as 80.
    EXPECT_NEAR(pointsOf(*fresh->editor)[1].temperatureCelsius, 73 + 20.0 / 3, 1e-9);
    EXPECT_EQ(fresh->editor->pointRows()[1]->temperatureLabel()->text(), "80°C");

    // At the ends of the range the buttons stop.
    const auto edges = openEditor(test::customProfile("Edges", {{30, 0}, {110, 1}}));
    // 30 and 110 °C are the chart's fixed x-domain ends, so the lowest point cannot go lower and
    // the highest cannot go higher.
    EXPECT_FALSE(edges->editor->pointRows()[0]->lowerButton()->isEnabled());
    EXPECT_TRUE(edges->editor->pointRows()[0]->raiseButton()->isEnabled());
    EXPECT_FALSE(edges->editor->pointRows()[1]->raiseButton()->isEnabled());
}

TEST(CustomProfileEditor, SliderWritesOnlyTheUsersMoves) {
    const auto open = openEditor(std::nullopt);
    QSlider* slider = open->editor->pointRows()[1]->slider();
    // A demand of 1/3 sits at 33 on the slider's 0–100 scale.
    EXPECT_EQ(slider->value(), 33);
    // One key step moves the slider to 34, and the draft receives 34 / 100 = 0.34, not 1/3 + 0.01.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(pointsOf(*open->editor)[1].normalizedDemand, 0.34);
    EXPECT_EQ(open->editor->pointRows()[1]->demandLabel()->text(), "34%");
    // Past the next point's demand the draft clamps and the slider shows where the point really is.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(pointsOf(*open->editor)[1].normalizedDemand, 2.0 / 3);
    EXPECT_EQ(slider->value(), 67);
    // The other points were never written.
    EXPECT_DOUBLE_EQ(pointsOf(*open->editor)[2].temperatureCelsius, 72 + 40.0 / 3);
    EXPECT_DOUBLE_EQ(pointsOf(*open->editor)[2].normalizedDemand, 2.0 / 3);
}

TEST(CustomProfileEditor, PointsAreAddedAndRemovedWithinTheLimits) {
    // Eight points is the upper limit, so "Add point" starts disabled.
    const auto full = openEditor(test::eightPointProfile());
    EXPECT_EQ(full->editor->pointRows().size(), 8U);
    EXPECT_FALSE(full->editor->addPointButton()->isEnabled());
    QTest::mouseClick(full->editor->pointRows()[3]->removeButton(), Qt::LeftButton);
    // Lets queued updates run before the rows are counted again.
    QApplication::processEvents();
    EXPECT_EQ(full->editor->pointRows().size(), 7U);
    EXPECT_TRUE(full->editor->addPointButton()->isEnabled());
    // The rows are renumbered after a removal, so the last of the seven remaining rows is named
    // point 7.
    EXPECT_EQ(full->editor->pointRows()[6]->removeButton()->accessibleName(), "Remove point 7");

    // Two points is the lower limit, so no row can be removed.
    const auto two = openEditor(test::customProfile("Two", {{50, 0}, {90, 1}}));
    for (const CustomProfilePointRow* row : two->editor->pointRows()) {
        EXPECT_FALSE(row->removeButton()->isEnabled());
    }
    // The new point lands midway between its neighbours: (50 + 90) / 2 = 70 °C and (0 + 1) / 2 =
    // 0.5.
    QTest::mouseClick(two->editor->addPointButton(), Qt::LeftButton);
    expectPoints(pointsOf(*two->editor), {{50, 0}, {70, 0.5}, {90, 1}});
    ASSERT_EQ(two->editor->pointRows().size(), 3U);
    EXPECT_TRUE(two->editor->pointRows()[0]->removeButton()->isEnabled());
}

TEST(CustomProfileEditor, TemplateChoiceReseedsUnlessTheNameIsRefused) {
    const auto open = openEditor(std::nullopt);
    SegmentedPicker* picker = open->editor->templatePicker();
    // Segment 0 seeds four points from 78 to 96 °C in 6 degree steps, with demands in thirds.
    QTest::mouseClick(picker->segment(0), Qt::LeftButton);
    expectPoints(pointsOf(*open->editor), {{78, 0}, {84, 1.0 / 3}, {90, 2.0 / 3}, {96, 1}});
    EXPECT_EQ(open->editor->pointRows()[0]->temperatureLabel()->text(), "78°C");

    // With the name emptied, choosing segment 2 leaves the points from segment 0 in place.
    typeName(*open->editor, "");
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    expectPoints(pointsOf(*open->editor), {{78, 0}, {84, 1.0 / 3}, {90, 2.0 / 3}, {96, 1}});
}

TEST(CustomProfileEditor, LivePreviewFollowsEachSnapshotWithoutTouchingTheDraft) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto open = openEditor(std::nullopt);
    CustomProfileEditor& editor = *open->editor;
    EXPECT_EQ(editor.currentTemperatureLabel()->text(), "—");
    EXPECT_EQ(editor.curveDemandLabel()->text(), "—");
    EXPECT_EQ(editor.observedFanSpeedLabel()->text(), "—");

    typeName(editor, "Evening");
    // Changes a point so the draft differs from the template seed, letting the loop show that
    // readings never reset it.
    QTest::mouseClick(editor.pointRows()[2]->lowerButton(), Qt::LeftButton);
    const CustomProfileDraft before = editor.logic().draft();

    struct Reading {
        std::optional<double> temperature;
        std::vector<double> rpm;
        const char* temperatureText;
        const char* demandText;
        const char* rpmText;
    };
    // Temperatures above the last point give 100% and below the first give 0%. NaN RPMs are
    // dropped, and the rest are rounded and joined with " · ". A NaN temperature shows the same
    // dash as no reading.
    const Reading readings[] = {
        {95, {1200.4, nan, 1350.5}, "95°C", "100%", "1200 · 1351 RPM"},
        {50, {2500.5}, "50°C", "0%", "2501 RPM"},
        {nan, {nan}, "—", "—", "—"},
        {std::nullopt, {}, "—", "—", "—"},
    };
    for (const Reading& reading : readings) {
        editor.setLiveReadings(reading.temperature, reading.rpm);
        EXPECT_EQ(editor.currentTemperatureLabel()->text(), reading.temperatureText);
        EXPECT_EQ(editor.curveDemandLabel()->text(), reading.demandText);
        EXPECT_EQ(editor.observedFanSpeedLabel()->text(), reading.rpmText);
        // After every reading, both the draft and the typed name must be unchanged.
        EXPECT_EQ(editor.logic().draft(), before);
        EXPECT_EQ(editor.nameField()->text(), "Evening");
    }
}

TEST(CustomProfileEditor, SaveWaitsWhileACoolingIntentIsPending) {
    const auto open = openEditor(std::nullopt);
    CustomProfileEditor& editor = *open->editor;
    // While an intent is pending, Save is disabled, and both Return and a direct click are
    // refused.
    editor.setCoolingIntentPending(true);
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    QTest::keyClick(editor.nameField(), Qt::Key_Return);
    editor.saveButton()->click();
    EXPECT_TRUE(open->saved.empty());
    EXPECT_TRUE(editor.isVisible());
    // Editing goes on meanwhile, and the draft is still there once the intent has been answered.
    typeName(editor, "Kept");
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // Clearing the flag re-enables Save for the draft edited in the meantime.
    editor.setCoolingIntentPending(false);
    EXPECT_TRUE(editor.saveButton()->isEnabled());
    QTest::keyClick(editor.nameField(), Qt::Key_Return);
    ASSERT_EQ(open->saved.size(), 1U);
    EXPECT_EQ(open->saved[0].name(), "Kept");
}

TEST(CustomProfileEditor, IdentifiersArePresentAndEveryEnabledControlIsNamed) {
    // The 71.5 °C reading is rounded to 72 in the current temperature label.
    const auto open = openEditor(std::nullopt, 71.5, {1800});
    CustomProfileEditor& editor = *open->editor;
    EXPECT_EQ(editor.objectName(), "custom-profile.editor");
    EXPECT_GE(editor.minimumWidth(), 640);
    EXPECT_GE(editor.minimumHeight(), 650);
    // Each identifier must name a widget that would be visible whenever the editor is shown.
    for (const char* identifier : {"custom-profile.save", "custom-profile.name", "custom-profile.behavior",
                                   "custom-profile.preview", "custom-profile.curve"}) {
        const auto* widget = editor.findChild<QWidget*>(identifier);
        ASSERT_NE(widget, nullptr) << identifier;
        EXPECT_TRUE(widget->isVisibleTo(&editor)) << identifier;
    }
    EXPECT_EQ(editor.chart()->accessibleName(), "Custom temperature and fan speed curve");
    // The ampersand is part of the title, not a shortcut mark.
    EXPECT_EQ(editor.saveButton()->accessibleName(), "Save & Use");
    // Qt shows "&&" as a single literal ampersand instead of marking a shortcut.
    EXPECT_EQ(editor.saveButton()->text(), "Save && Use");
    EXPECT_EQ(editor.currentTemperatureLabel()->text(), "72°C");
    for (const QWidget* widget : editor.findChildren<QWidget*>()) {
        // The scroll area's own bars are not controls of the sheet.
        const bool control = qobject_cast<const QAbstractButton*>(widget) ||
                             qobject_cast<const QSlider*>(widget) || qobject_cast<const QLineEdit*>(widget);
        if (control && widget->isVisibleTo(&editor) && widget->isEnabled()) {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            // A control counts as named if it has an accessible name or, for a button, non-empty
            // text.
            const bool named = !widget->accessibleName().isEmpty() || (button && !button->text().isEmpty());
            EXPECT_TRUE(named) << widget->metaObject()->className() << " "
                               << widget->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace orvella::custom_profile_editor_tests
