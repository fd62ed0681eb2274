// Eliding to the label's width.
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/PlainText.hpp>
#include <QtGui/QFontMetrics>
#include <algorithm>
#include <cmath>

namespace orvella {

ElidedLabel::ElidedLabel(QWidget* parent) : DataLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(PlainText::toolTip(text));
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    return withFrame(QStringLiteral("…"));
}

QSize ElidedLabel::sizeHint() const {
    return withFrame(fullText_);
}

QSize ElidedLabel::withFrame(const QString& text) const {
    // Eliding measures the text to a fraction of a pixel, so the room it asks for is the exact width rounded
    // up: a text that fits is never elided for the pixel lost to rounding.
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    const QMargins margins = contentsMargins();
    // One line of the font's own, whatever the text: a row keeps its height from one name to the next.
    return {width + margins.left() + margins.right() + 2 * margin(),
            lineHeight(font()) + margins.top() + margins.bottom() + 2 * margin()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    setText(fontMetrics().elidedText(fullText_, Qt::ElideRight,
                                     std::max(0, contentsRect().width() - 2 * margin())));
}

} // namespace orvella
