// Painting the spinner.
#include <AppWidgets/Kit/BusyIndicator.hpp>
#include <QtCore/QTimerEvent>
#include <QtGui/QPainter>

namespace orvella {
namespace {

constexpr int spokes = 8;

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("In progress"));
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller side keeps the spinner round; spokes run from 0.22 to 0.42 of it out from the
    // centre.
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor ink = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // Alpha climbs from 0.2 at the spoke numbered step_ to 1.0 at the one before it; with
        // step_ 3, spoke 2 is full and spoke 4 is at 0.2 + 0.8/7 ≈ 0.31.
        ink.setAlphaF(static_cast<float>(0.2 + 0.8 * ((spoke + spokes - step_) % spokes) / (spokes - 1)));
        painter.setPen(QPen(ink, side / 8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.rotate(360.0 / spokes);
    }
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) {
        step_ = (step_ + 1) % spokes;
        update();
    }
}

void BusyIndicator::showEvent(QShowEvent*) {
    // Eight 100 ms steps make one turn every 0.8 s.
    timer_.start(100, this);
}

void BusyIndicator::hideEvent(QHideEvent*) {
    timer_.stop();
}

} // namespace orvella
