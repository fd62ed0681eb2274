// The custom profile editor sheet.
#include <AppWidgets/CustomProfiles/CustomCurveChart.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfilePointRow.hpp>
#include <AppWidgets/CustomProfiles/SegmentedPicker.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintedPanel.hpp>
#include <AppWidgets/Kit/ValueLabel.hpp>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <utility>

namespace orvella {
namespace {

// One reading of the preview: its caption over its value, added to `into`; returns the value's label.
QLabel* previewMetric(const QString& title, QBoxLayout* into, QWidget* parent) {
    // Builds a caption-over-value stack and adds it to `into`. Both labels are parented to
    // `parent` while the stack itself is a layout with no widget of its own. The value label
    // starts empty; refreshPreview and draftChanged fill it later through ValueLabel::setValue. It
    // takes the caption as its accessible name, so the value is announced with its meaning even
    // though the two are separate labels.
    auto* stack = new QVBoxLayout;
    stack->setSpacing(3);
    auto* caption = new DataLabel(title, parent);
    TextStyle::setSize(caption, TextStyle::Size::caption);
    TextStyle::setSecondary(caption);
    auto* value = new DataLabel(parent);
    TextStyle::setSize(value, TextStyle::Size::callout, QFont::DemiBold);
    value->setAccessibleName(title);
    stack->addWidget(caption);
    stack->addWidget(value);
    into->addLayout(stack);
    return value;
}

// The order here fixes the segment indices: segment 0 is curveOnly and segment 1 is
// predictionAssisted. The activated handler indexes this array directly with the picker's index,
// and assistanceIndex must mirror the same order.
constexpr CustomCoolingAssistance assistanceChoices[] = {CustomCoolingAssistance::curveOnly,
                                                         CustomCoolingAssistance::predictionAssisted};

// Every value other than curveOnly maps to segment 1, so this stays in step with assistanceChoices
// only while that array holds exactly these two choices in this order.
int assistanceIndex(CustomCoolingAssistance assistance) {
    return assistance == CustomCoolingAssistance::curveOnly ? 0 : 1;
}

// Finds the position of `templateProfile` in startFromTemplates by linear search; the third
// template gives 2. A value not in the list gives the list's size, one past the last segment.
int templateIndex(CoolingProfile templateProfile) {
    const auto& choices = CustomProfileEditorLogic::startFromTemplates;
    return static_cast<int>(std::find(choices.begin(), choices.end(), templateProfile) - choices.begin());
}

} // namespace

// logic_ is built from the arguments before any widget exists, because every make* function reads
// it. The header must be made first, since it creates save_, which draftChanged and the
// default-button setup below use.
CustomProfileEditor::CustomProfileEditor(std::optional<CustomCoolingProfile> profile,
                                         std::optional<double> currentTemperatureCelsius,
                                         std::vector<double> currentFanRPM, SaveAction onSave,
                                         QWidget* parent)
    : QDialog(parent), logic_(std::move(profile), currentTemperatureCelsius, std::move(currentFanRPM)),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("custom-profile.editor"));
    // Window modality blocks input only to the parent window chain, not to every window of the
    // application.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSheetSize);
    setWindowTitle(logic_.title());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeHeader());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    root->addWidget(divider);

    // The content resizes with the viewport, and sideways scrolling is off. The content is
    // therefore held to the sheet's width, which lets the word-wrapped hint and explanation labels
    // wrap rather than widen the page.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);
    stack->addWidget(makeNameGroup(content));
    stack->addWidget(makeBehaviourGroup(content));
    stack->addWidget(makePreview(content));
    // The chart must exist before the final draftChanged() call, because that call refreshes it. A
    // drag passes false because the chart that emitted the change already shows the point it
    // moved, so only the texts and rows need to follow.
    chart_ = new CustomCurveChart(logic_, content);
    connect(chart_, &CustomCurveChart::draftEdited, this, [this] { draftChanged(false); });
    stack->addWidget(chart_);
    stack->addWidget(makePointGroup(content));
    stack->addStretch();
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // Return reaches "Save & Use" alone: no other push button may become the default when it has focus.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    save_->setDefault(true);
    name_->setFocus();

    // This is the first pass over the draft. rows_ is still empty, so any points in the draft are
    // built into rows here; a draft with no points matches the empty list and builds none. The
    // chart is drawn and the save button's state is set in the same pass.
    draftChanged();
    // Fills the temperature and fan speed readings. The curve demand is written by both this call
    // and draftChanged because it depends on the curve as well as on the live temperature.
    refreshPreview();
}

QWidget* CustomProfileEditor::makeHeader() {
    auto* header = new QWidget(this);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 16, 16, 16);
    cancel_ = new BorderedButton(tr("Cancel"), header);
    // Escape closes the dialog through reject(), which is what Cancel does.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    title_ = new DataLabel(logic_.title(), header);
    TextStyle::setSize(title_, TextStyle::Size::body, QFont::Bold);
    // The ampersand is shown, not taken as a shortcut mark.
    const QString saveTitle = tr("Save & Use");
    // Only the visible text passes through PlainText::buttonTitle. The accessible name keeps the
    // raw title.
    auto* save = new BorderedButton(PlainText::buttonTitle(saveTitle), header);
    save->setProminent(true);
    save_ = save;
    save_->setAccessibleName(saveTitle);
    save_->setObjectName(QStringLiteral("custom-profile.save"));
    connect(save_, &QPushButton::clicked, this, &CustomProfileEditor::saveAndUse);
    layout->addWidget(cancel_);
    layout->addStretch();
    layout->addWidget(title_);
    layout->addStretch();
    layout->addWidget(save_);
    return header;
}

QWidget* CustomProfileEditor::makeNameGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    auto* heading = new DataLabel(tr("Profile name"), group);
    TextStyle::setSize(heading, TextStyle::Size::body, QFont::Bold);
    // The field starts with the draft's name. textEdited fires only for the user's typing, not for
    // setText, so this initial fill never writes back into the draft.
    name_ = new QLineEdit(group);
    name_->setObjectName(QStringLiteral("custom-profile.name"));
    name_->setPlaceholderText(tr("My profile"));
    name_->setAccessibleName(heading->text());
    name_->setText(QString::fromStdString(logic_.draft().name));
    heading->setBuddy(name_);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        logic_.setName(text.toStdString());
        // The chart draws only points, so a name change skips the chart refresh.
        draftChanged(false);
    });
    auto* hint = new DataLabel(tr("Drag the points or use the controls below. The curve can only rise, so "
                                  "cooling never decreases as temperature increases."),
                               group);
    hint->setWordWrap(true);
    TextStyle::setSize(hint, TextStyle::Size::caption);
    TextStyle::setSecondary(hint);
    layout->addWidget(heading);
    layout->addWidget(name_);
    layout->addWidget(hint);
    return group;
}

QWidget* CustomProfileEditor::makeBehaviourGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    group->setObjectName(QStringLiteral("custom-profile.behavior"));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The pickers line up after their labels.
    auto* pickers = new QGridLayout;
    pickers->setHorizontalSpacing(12);
    pickers->setVerticalSpacing(12);
    pickers->setColumnStretch(1, 1);
    layout->addLayout(pickers);
    // Each call appends one grid row, with the label in column 0 and the picker in column 1.
    // Column 1 stretches, so the pickers take the remaining width. The label text is the picker's
    // accessible name, so the title given to the SegmentedPicker constructor doubles as its
    // visible label.
    const auto labelled = [&](const QString& title, SegmentedPicker* picker) {
        const int row = pickers->rowCount();
        pickers->addWidget(new DataLabel(title, group), row, 0);
        pickers->addWidget(picker, row, 1);
    };
    // Without the template picker, templatePicker_ stays null and the grid holds only the
    // assistance row.
    if (logic_.showsTemplatePicker()) {
        templatePicker_ = new SegmentedPicker(tr("Start from"), group);
        for (const CoolingProfile choice : CustomProfileEditorLogic::startFromTemplates) {
            templatePicker_->addSegment(CustomProfileEditorLogic::templateTitle(choice));
        }
        templatePicker_->setCurrentIndex(templateIndex(logic_.selectedTemplate()));
        connect(templatePicker_, &SegmentedPicker::activated, this, [this](int index) {
            // at() checks the index against the template list, which throws rather than reading
            // past it if the picker ever reports a segment that is not in the list. A full
            // draftChanged() follows, so the chart and the rows both show the template's points.
            logic_.chooseTemplate(
                CustomProfileEditorLogic::startFromTemplates.at(static_cast<std::size_t>(index)));
            draftChanged();
        });
        labelled(templatePicker_->accessibleName(), templatePicker_);
    }
    assistancePicker_ = new SegmentedPicker(tr("Smart assistance"), group);
    for (const CustomCoolingAssistance choice : assistanceChoices) {
        assistancePicker_->addSegment(CustomProfileEditorLogic::assistanceTitle(choice));
    }
    assistancePicker_->setCurrentIndex(assistanceIndex(logic_.draft().assistance));
    connect(assistancePicker_, &SegmentedPicker::activated, this, [this](int index) {
        // The index is not checked. It relies on the picker holding exactly the segments added
        // from assistanceChoices above.
        logic_.setAssistance(assistanceChoices[index]);
        draftChanged(false);
    });
    labelled(assistancePicker_->accessibleName(), assistancePicker_);
    // Starts empty; draftChanged sets its text from the logic's assistance explanation.
    explanation_ = new DataLabel(group);
    explanation_->setWordWrap(true);
    TextStyle::setSize(explanation_, TextStyle::Size::caption);
    TextStyle::setSecondary(explanation_);
    layout->addWidget(explanation_);
    return group;
}

QWidget* CustomProfileEditor::makePreview(QWidget* parent) {
    auto* preview = new TintedPanel(QPalette::PlaceholderText, 0.05, 12, 0, parent);
    preview->setObjectName(QStringLiteral("custom-profile.preview"));
    auto* layout = new QHBoxLayout(preview);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(18);
    currentTemperature_ = previewMetric(tr("Current temperature"), layout, preview);
    curveDemand_ = previewMetric(tr("Curve demand"), layout, preview);
    observedFanSpeed_ = previewMetric(tr("Observed fan speed"), layout, preview);
    layout->addStretch();
    return preview;
}

QWidget* CustomProfileEditor::makePointGroup(QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* heading = new DataLabel(tr("Curve points"), group);
    TextStyle::setSize(heading, TextStyle::Size::body, QFont::Bold);
    addPoint_ = new BorderedButton(tr("Add point"), group);
    IconRegistry::apply(addPoint_, QStringLiteral("plus"));
    // Adding a point changes the count, so the following draftChanged() rebuilds every row. It
    // also recomputes whether Add point stays enabled.
    connect(addPoint_, &QPushButton::clicked, this, [this] {
        logic_.addPoint();
        draftChanged();
    });
    header->addWidget(heading);
    header->addStretch();
    header->addWidget(addPoint_);
    layout->addLayout(header);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(12);
    layout->addLayout(rowsLayout_);
    return group;
}

// When the count is unchanged, each existing row still maps to a valid index and is only refreshed
// in place. For example, a slider move on a five-point draft refreshes all five rows, and the
// moved slider is resynced without feedback.
void CustomProfileEditor::rebuildRowsIfNeeded() {
    if (rows_.size() == logic_.pointCount()) {
        for (CustomProfilePointRow* row : rows_) {
            row->refresh();
        }
        return;
    }
    // The rows are keyed by index: a different count rebuilds them, so no row outlives its point.
    for (CustomProfilePointRow* row : rows_) {
        // Later, because a row's own remove button may be the sender.
        row->hide();
        // hide() takes the row out of sight and out of the layout at once, and deletion follows
        // when control returns to the event loop.
        row->deleteLater();
    }
    rows_.clear();
    for (std::size_t index = 0; index < logic_.pointCount(); ++index) {
        // Each new row gets its index at creation. After removing point 2 of 5, the four new rows
        // carry indices 0 to 3, and each reads its values fresh from the draft.
        auto* row = new CustomProfilePointRow(logic_, index, rowsLayout_->parentWidget());
        // A stepper or slider moves a point, so the chart is refreshed too. The count is
        // unchanged, so the rows are only refreshed.
        connect(row, &CustomProfilePointRow::edited, this, [this] { draftChanged(); });
        // The index arrives from the row itself, as captured when that row was built.
        connect(row, &CustomProfilePointRow::removeRequested, this, [this](std::size_t removed) {
            logic_.removePoint(removed);
            draftChanged();
        });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
}

// Recomputes everything that depends on the draft: the save button's state, the assistance text,
// the curve demand, Add point, the chart when `chartToo` is set, and finally the rows. Callers
// pass false when the change came from the chart's drag, the name field or the assistance picker.
void CustomProfileEditor::draftChanged(bool chartToo) {
    save_->setEnabled(logic_.saveAllowed());
    explanation_->setText(logic_.assistanceExplanation());
    ValueLabel::setValue(curveDemand_, logic_.curveDemandText());
    addPoint_->setEnabled(logic_.canAddPoint());
    if (chartToo) {
        chart_->refresh();
    }
    rebuildRowsIfNeeded();
}

void CustomProfileEditor::refreshPreview() {
    ValueLabel::setValue(currentTemperature_, logic_.currentTemperatureText());
    ValueLabel::setValue(curveDemand_, logic_.curveDemandText());
    ValueLabel::setValue(observedFanSpeed_, logic_.observedRPMText());
}

// Only the preview labels follow. The draft, chart, rows and save button are left as they are.
void CustomProfileEditor::setLiveReadings(std::optional<double> currentTemperatureCelsius,
                                          std::vector<double> currentFanRPM) {
    logic_.setLiveReadings(currentTemperatureCelsius, std::move(currentFanRPM));
    refreshPreview();
}

void CustomProfileEditor::setCoolingIntentPending(bool pending) {
    // Only the save button is recomputed, because a pending intent changes whether saving is
    // allowed but nothing about the draft.
    logic_.setCoolingIntentPending(pending);
    save_->setEnabled(logic_.saveAllowed());
}

void CustomProfileEditor::saveAndUse() {
    // Checked again: the button may be clicked by a script or a stale event while disabled.
    const std::optional<CustomCoolingProfile> profile = logic_.save();
    // When save() gives nothing, the dialog stays open and the callback is not run.
    if (!profile) {
        return;
    }
    // An empty SaveAction is allowed; the dialog then just closes.
    if (onSave_) {
        onSave_(*profile);
    }
    // accept() runs after the callback, so the profile has been handed on before the dialog
    // reports that it was accepted.
    accept();
}

} // namespace orvella
