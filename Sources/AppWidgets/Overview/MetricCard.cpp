// The metric card's layout and surface.
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Overview/DashboardStyle.hpp>
#include <AppWidgets/Overview/MetricCard.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

MetricCard::MetricCard(QWidget* parent)
    : QFrame(parent), symbol_(new QLabel(this)), title_(new QLabel(this)), value_(new ElidedLabel(this)),
      detail_(new ElidedLabel(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    // The padding belongs to the layout, where nothing resets it.
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);

    auto* caption = new QHBoxLayout;
    caption->setSpacing(4);
    title_->setFont(DashboardStyle::caption(font()));
    DashboardStyle::setSecondary(title_);
    title_->setMinimumWidth(0);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caption->addWidget(symbol_);
    caption->addWidget(title_, 1);
    layout->addLayout(caption);

    value_->setFont(DashboardStyle::title2(font()));
    detail_->setFont(DashboardStyle::caption(font()));
    DashboardStyle::setSecondary(detail_);
    layout->addWidget(value_);
    layout->addWidget(detail_);
}

void MetricCard::setContent(const MetricCardContent& content) {
    if (content.symbol != content_.symbol || symbol_->pixmap().isNull()) {
        const int size = QFontMetrics(title_->font()).height();
        DashboardStyle::applySymbol(symbol_, content.symbol, DashboardStyle::secondary(palette()), size);
    }
    if (content.title != content_.title) {
        title_->setText(content.title);
    }
    if (content.value != content_.value) {
        value_->setFullText(content.value);
    }
    if (content.detail != content_.detail) {
        detail_->setFullText(content.detail);
    }
    if (content.identifier != content_.identifier) {
        setObjectName(content.identifier);
    }
    content_ = content;
    // The card reads as one element: its title, then the value and its detail.
    setAccessibleName(content_.title);
    setAccessibleDescription(content_.value + QStringLiteral(", ") + content_.detail);
}

QString MetricCard::shownValue() const {
    return value_->text();
}

QString MetricCard::shownDetail() const {
    return detail_->text();
}

void MetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.72F);
    QColor edge = palette().color(QPalette::Mid);
    edge.setAlphaF(0.35F);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}

} // namespace orvella
