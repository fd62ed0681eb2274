// Shared window and selection.
#include <AppWidgets/History/HistorySharedState.hpp>

namespace orvella {

HistorySharedState::HistorySharedState(HistoryViewport viewport, QObject* parent)
    : QObject(parent), viewport_(std::move(viewport)) {}

// Writing a value equal to the current one returns early, so listeners such as the controls'
// refresh never run for a non-change.
void HistorySharedState::setViewport(const HistoryViewport& viewport) {
    if (viewport == viewport_) {
        return;
    }
    viewport_ = viewport;
    emit viewportChanged();
}

void HistorySharedState::setSelectedTime(const std::optional<double>& time) {
    // std::optional equality treats two empty selections as equal, so clearing an already empty
    // selection emits nothing.
    if (time == selectedTime_) {
        return;
    }
    selectedTime_ = time;
    emit selectionChanged();
}

// Writes through the binding go through setViewport, so they are filtered and signalled exactly
// like direct calls.
HistoryBinding<HistoryViewport> HistorySharedState::viewportBinding() {
    // The charts that hold the binding are children of the screen that owns this state.
    return HistoryBinding<HistoryViewport>([this] { return viewport_; },
                                           [this](const HistoryViewport& value) { setViewport(value); });
}

// Like the viewport binding: it reads the current instant, and writes pass through
// setSelectedTime's equality check.
HistoryBinding<std::optional<double>> HistorySharedState::selectionBinding() {
    return HistoryBinding<std::optional<double>>(
        [this] { return selectedTime_; },
        [this](const std::optional<double>& value) { setSelectedTime(value); });
}

} // namespace orvella
