// Building and refreshing the history controls.
#include <AppWidgets/History/HistoryControls.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/FitSwitcher.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace orvella {
namespace {

// A vertical sunken rule, 18 px high, that separates the button clusters in the full layout.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(18);
    return line;
}

// Both layouts use this row, with no margins and 6 px between controls, so their buttons sit at
// the same height and spacing.
QHBoxLayout* controlsRow(QWidget* widget) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    return layout;
}

// Adjacent buttons drawn as one group.
QWidget* group(QWidget* parent, std::initializer_list<QToolButton*> buttons) {
    // The frame's layout has zero spacing so the buttons touch. Each button is reparented into the
    // frame, so it is deleted with the group rather than with the row.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString());
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : buttons) {
        button->setParent(frame);
        layout->addWidget(button);
    }
    return frame;
}

} // namespace

// Both layouts are built up front and handed to the switcher, which shows one of them depending on
// the width.
HistoryControls::HistoryControls(HistorySharedState& state, QWidget* parent)
    : QWidget(parent), state_(state), switcher_(new FitSwitcher(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switcher_);
    // The full layout is built before the compact one. The refresh at the end needs both: it uses
    // presetMenu_, which only makeCompact creates, and the button lists that both builders fill.
    full_ = makeFull();
    compact_ = makeCompact();
    switcher_->addChoice(full_);
    switcher_->addChoice(compact_);
    // The row keeps a fixed height and never stretches vertically inside the header.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Any change to the window, whether it comes from these buttons or from a chart, updates the
    // enabled and checked states.
    connect(&state_, &HistorySharedState::viewportChanged, this, &HistoryControls::refresh);
    refresh();
}

QWidget* HistoryControls::currentLayout() const {
    return switcher_->currentChoice();
}

QSize HistoryControls::sizeHint() const {
    return switcher_->sizeHint();
}

QSize HistoryControls::minimumSizeHint() const {
    return switcher_->minimumSizeHint();
}

// Each button is recorded in controls_ so refresh can enable or disable it. Earlier, later, zoom
// out and zoom in are built once per layout, so each of them ends up with two entries.
QToolButton* HistoryControls::iconButton(HistoryControl control, QWidget* parent) {
    auto* button = new QToolButton(parent);
    const QString text = HistoryControlsLogic::text(control);
    IconRegistry::apply(button, HistoryControlsLogic::symbol(control));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIconSize(QSize(14, 14));
    connect(button, &QToolButton::clicked, this, [this, control] { run(control); });
    controls_.emplace_back(control, button);
    return button;
}

QWidget* HistoryControls::makeFull() {
    auto* widget = new QWidget;
    QHBoxLayout* layout = controlsRow(widget);
    // One checkable button per preset. Each is kept in presets_ so refresh can check the preset
    // that matches the current window.
    for (const HistoryRangePreset preset : allHistoryRangePresets) {
        auto* button = new BorderedButton(HistoryControlsLogic::presetTitle(preset), widget,
                                          BorderedButton::Padding::compact);
        button->setAccessibleName(HistoryControlsLogic::presetAccessibleName(preset));
        button->setAutoDefault(false);
        // Checked, it takes the prominent look: the preset that matches the window.
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, [this, preset] { run(preset); });
        presets_.emplace_back(preset, button);
        layout->addWidget(button);
    }
    layout->addWidget(divider(widget));
    layout->addWidget(iconButton(HistoryControl::earlier, widget));
    layout->addWidget(iconButton(HistoryControl::later, widget));
    layout->addWidget(divider(widget));
    layout->addWidget(iconButton(HistoryControl::zoomOut, widget));
    layout->addWidget(iconButton(HistoryControl::zoomIn, widget));
    // Live and show-all are text buttons in the full layout but icon buttons in the compact one.
    // Both forms are registered in controls_ all the same.
    for (const HistoryControl control : {HistoryControl::live, HistoryControl::showAll}) {
        const QString text = HistoryControlsLogic::text(control);
        auto* button = new BorderedButton(text, widget, BorderedButton::Padding::compact);
        button->setAutoDefault(false);
        button->setAccessibleName(text);
        connect(button, &QToolButton::clicked, this, [this, control] { run(control); });
        controls_.emplace_back(control, button);
        layout->addWidget(button);
    }
    return widget;
}

QWidget* HistoryControls::makeCompact() {
    auto* widget = new QWidget;
    QHBoxLayout* layout = controlsRow(widget);
    // In the compact layout a single menu button replaces the preset row. Its text is not set
    // here; refresh sets it to the current window's title.
    presetMenu_ = new QToolButton(widget);
    presetMenu_->setPopupMode(QToolButton::InstantPopup);
    presetMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    presetMenu_->setAutoRaise(true);
    presetMenu_->setIconSize(QSize(14, 14));
    IconRegistry::apply(presetMenu_, QStringLiteral("clock"));
    auto* menu = new QMenu(presetMenu_);
    for (const HistoryRangePreset preset : allHistoryRangePresets) {
        QAction* action = menu->addAction(HistoryControlsLogic::presetTitle(preset));
        action->setToolTip(HistoryControlsLogic::presetAccessibleName(preset));
        // Each menu entry carries the preset's raw value, converted from Latin-1, as its data.
        action->setData(
            QString::fromLatin1(rawValue(preset).data(), static_cast<qsizetype>(rawValue(preset).size())));
        // Picking an entry takes the same path as clicking a preset button in the full layout.
        connect(action, &QAction::triggered, this, [this, preset] { run(preset); });
    }
    presetMenu_->setMenu(menu);
    layout->addWidget(presetMenu_);
    layout->addWidget(group(
        widget, {iconButton(HistoryControl::earlier, widget), iconButton(HistoryControl::later, widget)}));
    layout->addWidget(group(
        widget, {iconButton(HistoryControl::zoomOut, widget), iconButton(HistoryControl::zoomIn, widget)}));
    layout->addWidget(iconButton(HistoryControl::live, widget));
    layout->addWidget(iconButton(HistoryControl::showAll, widget));
    return widget;
}

// Every registered button, in both layouts, is enabled or disabled from the viewport. A preset is
// checked only when the window matches it exactly; when no preset matches, every preset is
// unchecked.
void HistoryControls::refresh() {
    const HistoryViewport& viewport = state_.viewport();
    for (const auto& [control, button] : controls_) {
        button->setEnabled(HistoryControlsLogic::isEnabled(control, viewport));
    }
    const auto matching = viewport.matchingPreset();
    for (const auto& [preset, button] : presets_) {
        button->setChecked(matching == preset);
    }
    const QString title = HistoryControlsLogic::compactMenuTitle(viewport);
    presetMenu_->setText(title);
    presetMenu_->setAccessibleName(title);
    // The menu title's width can change, so the switcher is asked to measure again. At a given
    // width it may then pick the other layout.
    switcher_->updateGeometry();
}

// The new window is derived from the current one. setViewport signals only a real change, and that
// signal in turn drives refresh.
void HistoryControls::run(HistoryControl control) {
    state_.setViewport(HistoryControlsLogic::applied(control, state_.viewport()));
}

// Clicking an already matching preset leaves the window unchanged, so no viewportChanged arrives
// to undo the button's own toggle.
void HistoryControls::run(HistoryRangePreset preset) {
    state_.setViewport(HistoryControlsLogic::applied(preset, state_.viewport()));
    // A click on the highlighted preset must not leave it unchecked.
    refresh();
}

} // namespace orvella
