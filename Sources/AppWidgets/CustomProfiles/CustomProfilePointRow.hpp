// One point of the curve in the editor: its number, a whole-degree temperature stepper, a fan speed slider,
// the percentage and the remove button.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfileEditorLogic.hpp>
#include <QtWidgets/QWidget>
#include <cstddef>

class QLabel;
class QSlider;
class QToolButton;

namespace orvella {

class CustomProfilePointRow : public QWidget {
    Q_OBJECT

public:
    CustomProfilePointRow(CustomProfileEditorLogic& editor, std::size_t index, QWidget* parent = nullptr);

    // Shows the point as the draft now holds it, without writing anything back.
    void refresh();

    std::size_t index() const { return index_; }
    QLabel* numberLabel() const { return number_; }
    QLabel* temperatureLabel() const { return temperature_; }
    QToolButton* lowerButton() const { return lower_; }
    QToolButton* raiseButton() const { return raise_; }
    QSlider* slider() const { return slider_; }
    QLabel* demandLabel() const { return demand_; }
    QToolButton* removeButton() const { return remove_; }

signals:
    // The user changed the draft from this row.
    void edited();
    // The user asked to remove this point (the editor rebuilds its rows).
    void removeRequested(std::size_t index);

private:
    CustomProfileEditorLogic& editor_;
    std::size_t index_;
    QLabel* number_;
    QToolButton* lower_;
    QLabel* temperature_;
    QToolButton* raise_;
    QSlider* slider_;
    QLabel* demand_;
    QToolButton* remove_;
};

} // namespace orvella
