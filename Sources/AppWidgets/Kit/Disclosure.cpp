// Expanding and collapsing a section.
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
namespace {

// Pixels between the arrow and the symbol, and again between the symbol and the title; it is
// counted twice in the icon's width.
constexpr int symbolGap = 4;

} // namespace

Disclosure::Disclosure(const QString& title, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton(this)), layout_(new QVBoxLayout(this)) {
    // No margins, so the title button and the content sit flush with the section's own edges.
    layout_->setContentsMargins(0, 0, 0, 0);
    toggle_->setText(title);
    // Not checkable: a checked tool button draws sunken, and the arrow alone tells the state.
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow and symbol are baked into a pixmap with the colours and metrics of the moment, so
    // the button's palette and style changes are watched to draw them again.
    toggle_->installEventFilter(this);
    layout_->addWidget(toggle_);
    // Goes through setExpanded so that the content, the arrow and the signal all follow one path.
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    showIndicator();
}

void Disclosure::setContent(QWidget* content) {
    if (content_ != nullptr) {
        // deleteLater frees the old content once control returns to the event loop, not while a
        // caller may still be inside it.
        content_->deleteLater();
    }
    content_ = content;
    layout_->addWidget(content_);
    // New content takes the current state, so content set while collapsed starts hidden.
    content_->setVisible(expanded_);
}

void Disclosure::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    // An empty symbol clears the property with an invalid QVariant rather than storing an empty
    // string.
    toggle_->setProperty(IconRegistry::symbolProperty, symbol_.isEmpty() ? QVariant() : QVariant(symbol_));
    showIndicator();
}

void Disclosure::setExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    showIndicator();
    if (content_ != nullptr) {
        content_->setVisible(expanded_);
    }
    emit expandedChanged(expanded_);
}

bool Disclosure::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toggle_ &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        showIndicator();
    }
    return QWidget::eventFilter(watched, event);
}

void Disclosure::showIndicator() {
    // The arrow, then the symbol and the room before the title, drawn into the button's one icon so all keep
    // the style's icon metrics.
    const int side = toggle_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, toggle_);
    // With a 16 px small icon and a symbol, the icon is 2 × 16 + 2 × 4 = 40 wide: arrow at 0–16,
    // symbol at 20–36, then 4 px before the title.
    const QSize size(symbol_.isEmpty() ? side : 2 * side + 2 * symbolGap, side);
    // The pixmap is made in device pixels and tagged with the ratio, so at ratio 2 a 40 × 16 icon
    // is 80 × 32 pixels yet lays out as 40 × 16.
    const qreal ratio = toggle_->devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        QStyleOption option;
        option.initFrom(toggle_);
        option.rect = QRect(0, 0, side, side);
        toggle_->style()->drawPrimitive(expanded_ ? QStyle::PE_IndicatorArrowDown
                                                  : QStyle::PE_IndicatorArrowRight,
                                        &option, &painter, toggle_);
        if (!symbol_.isEmpty()) {
            // The symbol takes the button's text colour; because that colour is valid,
            // IconRegistry::icon draws it itself rather than taking a theme icon.
            const QColor ink = toggle_->palette().color(QPalette::ButtonText);
            IconRegistry::icon(symbol_, ink).paint(&painter, QRect(side + symbolGap, 0, side, side));
        }
    }
    // The icon size is the whole pixmap, so the arrow and symbol are not scaled down into a
    // square.
    toggle_->setIconSize(size);
    toggle_->setIcon(QIcon(pixmap));
    // The arrow is only visual, so the state is also given to accessibility tools in words.
    toggle_->setAccessibleDescription(expanded_ ? tr("Expanded") : tr("Collapsed"));
}

} // namespace orvella
