// The history screen's view state: one window and one selected instant, shared by the controls and charts.
#pragma once

#include <AppFeatures/History/HistoryBinding.hpp>
#include <AppFeatures/History/HistoryViewport.hpp>
#include <QtCore/QObject>
#include <optional>

namespace orvella {

class HistorySharedState : public QObject {
    Q_OBJECT

public:
    explicit HistorySharedState(HistoryViewport viewport, QObject* parent = nullptr);

    const HistoryViewport& viewport() const { return viewport_; }
    // Seconds since 1970.
    const std::optional<double>& selectedTime() const { return selectedTime_; }

    // Each writes the whole value once and signals only a real change.
    void setViewport(const HistoryViewport& viewport);
    void setSelectedTime(const std::optional<double>& time);

    HistoryBinding<HistoryViewport> viewportBinding();
    HistoryBinding<std::optional<double>> selectionBinding();

signals:
    void viewportChanged();
    void selectionChanged();

private:
    HistoryViewport viewport_;
    std::optional<double> selectedTime_;
};

} // namespace orvella
