// The row of range and navigation controls above the history charts, in a full or a compact layout.
#pragma once

#include <AppFeatures/History/HistoryControlsLogic.hpp>
#include <QtWidgets/QWidget>
#include <utility>
#include <vector>

class QAbstractButton;
class QToolButton;

namespace orvella {

class FitSwitcher;
class HistorySharedState;

class HistoryControls : public QWidget {
    Q_OBJECT

public:
    explicit HistoryControls(HistorySharedState& state, QWidget* parent = nullptr);

    QWidget* fullLayout() const { return full_; }
    QWidget* compactLayout() const { return compact_; }
    // The layout shown at the current width.
    QWidget* currentLayout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget* makeFull();
    QWidget* makeCompact();
    QToolButton* iconButton(HistoryControl control, QWidget* parent);
    void refresh();
    void run(HistoryControl control);
    void run(HistoryRangePreset preset);

    HistorySharedState& state_;
    FitSwitcher* switcher_;
    QWidget* full_ = nullptr;
    QWidget* compact_ = nullptr;
    QToolButton* presetMenu_ = nullptr;
    std::vector<std::pair<HistoryControl, QAbstractButton*>> controls_;
    std::vector<std::pair<HistoryRangePreset, QAbstractButton*>> presets_;
};

} // namespace orvella
