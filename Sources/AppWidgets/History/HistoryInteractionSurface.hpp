// The invisible surface over a history chart's plot area that takes hover, taps, drags and pinches.
#pragma once

#include <AppFeatures/History/HistoryChartInteraction.hpp>
#include <QtWidgets/QWidget>

namespace orvella {

class HistoryInteractionSurface : public QWidget {
    Q_OBJECT

public:
    HistoryInteractionSurface(HistoryChartInteraction interaction, QWidget* parent);

    HistoryChartInteraction& interaction() { return interaction_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    HistoryChartInteraction interaction_;
    // The pinch's magnification since it began.
    double magnification_ = 1;
};

} // namespace orvella
