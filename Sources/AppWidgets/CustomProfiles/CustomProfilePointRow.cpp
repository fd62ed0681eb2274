// A point row of the custom profile editor.
#include <AppWidgets/CustomProfiles/CustomProfilePointRow.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

namespace orvella {
namespace {

// With auto-repeat, a held button emits clicked again and again. Each emission calls the editor's
// step once and then emits edited.
QToolButton* stepButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    // Held down, the stepper keeps stepping, one whole degree at a time.
    button->setAutoRepeat(true);
    button->setFixedWidth(24);
    return button;
}

} // namespace

// Every value shown is read from the editor by index_, so the row keeps no copy of the point;
// refresh() fills every widget at the end.
CustomProfilePointRow::CustomProfilePointRow(CustomProfileEditorLogic& editor, std::size_t index,
                                             QWidget* parent)
    : QWidget(parent), editor_(editor), index_(index), number_(new DataLabel(this)),
      lower_(stepButton(QStringLiteral("\u2212"), this)), temperature_(new DataLabel(this)),
      raise_(stepButton(QStringLiteral("+"), this)), slider_(new QSlider(Qt::Horizontal, this)),
      demand_(new DataLabel(this)), remove_(new QToolButton(this)) {
    // The one-based number used in accessible names, so index 2 is announced as point 3. The
    // qulonglong type selects the integer overload of QString::arg.
    const qulonglong number = static_cast<qulonglong>(index) + 1;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(12);

    TextStyle::setSize(number_, TextStyle::Size::caption);
    TextStyle::setSecondary(number_);
    number_->setFixedWidth(18);
    layout->addWidget(number_);

    // A stepper of whole degrees from the stored temperature: it never rounds a stored 78.67 on its own.
    temperature_->setFixedWidth(52);
    temperature_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lower_->setAccessibleName(tr("Lower the temperature of point %1").arg(number));
    raise_->setAccessibleName(tr("Raise the temperature of point %1").arg(number));
    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(4);
    stepper->addWidget(temperature_);
    stepper->addWidget(lower_);
    stepper->addWidget(raise_);
    layout->addLayout(stepper);
    // After a step, the editor's rebuild pass refreshes this row, which disables the button once
    // the stepper has reached its limit.
    connect(lower_, &QToolButton::clicked, this, [this] {
        editor_.stepPointTemperatureDown(index_);
        emit edited();
    });
    connect(raise_, &QToolButton::clicked, this, [this] {
        editor_.stepPointTemperatureUp(index_);
        emit edited();
    });

    // The range is inclusive, so the slider has sliderPositions + 1 positions. Arrow keys move it
    // one position at a time and Page Up/Down move it ten.
    slider_->setRange(0, CustomProfileEditorLogic::sliderPositions);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setAccessibleName(tr("Fan speed of point %1").arg(number));
    // Positions set by refresh() are blocked, so only the user's moves reach the draft.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        editor_.setPointSliderPosition(index_, position);
        emit edited();
    });
    layout->addWidget(slider_, 1);

    demand_->setFixedWidth(44);
    demand_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(demand_);

    IconRegistry::apply(remove_, QStringLiteral("minus.circle"));
    remove_->setAutoRaise(true);
    // The editor supplies the wording of both the accessible name and the tooltip.
    remove_->setAccessibleName(editor_.removePointAccessibleName(index_));
    remove_->setToolTip(remove_->accessibleName());
    TextStyle::setSecondary(remove_);
    // The row does not remove anything itself; it only reports its own index.
    connect(remove_, &QToolButton::clicked, this, [this] { emit removeRequested(index_); });
    layout->addWidget(remove_);

    refresh();
}

void CustomProfilePointRow::refresh() {
    number_->setText(editor_.pointNumberText(index_));
    temperature_->setText(editor_.pointTemperatureText(index_));
    lower_->setEnabled(editor_.canStepPointTemperatureDown(index_));
    raise_->setEnabled(editor_.canStepPointTemperatureUp(index_));
    {
        // The blocker lives only for this block, so the demand and remove updates after it run
        // with signals restored.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(editor_.pointSliderPosition(index_));
    }
    const QString demand = editor_.pointDemandText(index_);
    demand_->setText(demand);
    // The accessible description repeats the percentage shown beside the slider, so the position
    // is announced in demand terms.
    slider_->setAccessibleDescription(demand);
    // Whether a point can be removed is asked of the whole draft, not of this index, so every
    // row's remove button enables and disables together.
    remove_->setEnabled(editor_.canRemovePoint());
}

} // namespace orvella
