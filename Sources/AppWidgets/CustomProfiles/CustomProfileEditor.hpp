// The sheet in which the user creates or edits a custom curve: name, starting template, smart
// assistance, a live preview at the current temperature, the curve chart and one row per point. Nothing
// leaves it until "Save & Use", which hands the validated profile on and closes it.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfileEditorLogic.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <QtWidgets/QDialog>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace orvella {

class CustomCurveChart;
class CustomProfilePointRow;
class SegmentedPicker;

class CustomProfileEditor : public QDialog {
    Q_OBJECT

public:
    using SaveAction = std::function<void(const CustomCoolingProfile&)>;

    static constexpr QSize minimumSheetSize{640, 650};

    // Edits `profile`, or creates a new one without it. Open it with open(): it is modal to its window.
    // `onSave` is called once, with the validated profile, right before the editor closes.
    CustomProfileEditor(std::optional<CustomCoolingProfile> profile,
                        std::optional<double> currentTemperatureCelsius, std::vector<double> currentFanRPM,
                        SaveAction onSave, QWidget* parent = nullptr);

    // The readings of each new snapshot; the draft is left as the user has it.
    void setLiveReadings(std::optional<double> currentTemperatureCelsius, std::vector<double> currentFanRPM);
    // While a cooling intent is in flight "Save & Use" waits, so that the draft is not dropped.
    void setCoolingIntentPending(bool pending);

    const CustomProfileEditorLogic& logic() const { return logic_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* titleLabel() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    // Absent when editing a stored profile.
    SegmentedPicker* templatePicker() const { return templatePicker_; }
    SegmentedPicker* assistancePicker() const { return assistancePicker_; }
    QLabel* assistanceExplanationLabel() const { return explanation_; }
    QLabel* currentTemperatureLabel() const { return currentTemperature_; }
    QLabel* curveDemandLabel() const { return curveDemand_; }
    QLabel* observedFanSpeedLabel() const { return observedFanSpeed_; }
    CustomCurveChart* chart() const { return chart_; }
    QPushButton* addPointButton() const { return addPoint_; }
    const std::vector<CustomProfilePointRow*>& pointRows() const { return rows_; }

private:
    QWidget* makeHeader();
    QWidget* makeNameGroup(QWidget* parent);
    QWidget* makeBehaviourGroup(QWidget* parent);
    QWidget* makePreview(QWidget* parent);
    QWidget* makePointGroup(QWidget* parent);
    void saveAndUse();
    // After any change of the draft: every text and state that follows from it.
    void draftChanged(bool chartToo = true);
    void refreshPreview();
    void rebuildRowsIfNeeded();

    CustomProfileEditorLogic logic_;
    SaveAction onSave_;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* title_ = nullptr;
    QLineEdit* name_ = nullptr;
    SegmentedPicker* templatePicker_ = nullptr;
    SegmentedPicker* assistancePicker_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* currentTemperature_ = nullptr;
    QLabel* curveDemand_ = nullptr;
    QLabel* observedFanSpeed_ = nullptr;
    CustomCurveChart* chart_ = nullptr;
    QPushButton* addPoint_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<CustomProfilePointRow*> rows_;
};

} // namespace orvella
