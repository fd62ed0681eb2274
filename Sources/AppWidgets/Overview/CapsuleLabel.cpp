// Measuring and painting a capsule label.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <AppWidgets/Overview/CapsuleLabel.hpp>
#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {
namespace {

// Gap in pixels between the symbol and the text; both sizeHint and paintEvent add it, so the
// measured width matches the painted layout.
constexpr int symbolSpacing = 5;

} // namespace

CapsuleLabel::CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget* parent)
    : QWidget(parent), horizontalPadding_(horizontalPadding), verticalPadding_(verticalPadding) {
    // With a fixed policy, layouts give the capsule exactly its sizeHint, so the updateGeometry
    // calls after text, symbol and font changes are what resize it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    TextStyle::setInk(this, tint_);
    // Set directly rather than through resolveColour: no symbol name is set yet, so there is no
    // pixmap to render.
    colour_ = tintColour(tint_, palette());
}

QSize CapsuleLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // For example, text 40 px wide with a padding of 8 gives 56; with a symbol at a font height of
    // 16 (symbol 14) it becomes 56 + 14 + 5 = 75.
    int width = metrics.horizontalAdvance(text_) + 2 * horizontalPadding_;
    if (!symbolName_.isEmpty()) {
        width += symbolSize() + symbolSpacing;
    }
    return {width, metrics.height() + 2 * verticalPadding_};
}

void CapsuleLabel::setText(const QString& text) {
    // Repeated snapshots with the same text cost no relayout or repaint.
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

void CapsuleLabel::setTint(PresentationTint tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = tint;
    // The title in the tint's text colour, which reads on the capsule; the capsule and symbol at full tint.
    TextStyle::setInk(this, tint_);
    resolveColour();
}

// Compares with the cached colour, so a palette change that leaves this tint's colour alone
// re-renders nothing.
void CapsuleLabel::resolveColour() {
    const QColor colour = tintColour(tint_, palette());
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    renderSymbol();
    update();
}

void CapsuleLabel::setSymbol(const QString& name) {
    if (name == symbolName_) {
        return;
    }
    symbolName_ = name;
    setProperty(IconRegistry::symbolProperty, name);
    renderSymbol();
    updateGeometry();
    update();
}

int CapsuleLabel::symbolSize() const {
    // The symbol is a square 2 pixels shorter than a line of text; a font height of 16 gives 14 ×
    // 14.
    return QFontMetrics(font()).height() - 2;
}

// Rendered at the device pixel ratio so it stays sharp; an empty name gives a null pixmap, which
// paintEvent skips along with its spacing.
void CapsuleLabel::renderSymbol() {
    symbol_ = symbolName_.isEmpty() ? QPixmap()
                                    : IconRegistry::icon(symbolName_, colour_)
                                          .pixmap(QSize(symbolSize(), symbolSize()), devicePixelRatioF());
}

void CapsuleLabel::changeEvent(QEvent* event) {
    // The new font or palette is already on the widget when the event arrives, so symbolSize and
    // palette() below read the new values.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes both the symbol's size and the text's width.
        renderSymbol();
        updateGeometry();
    } else if (event->type() == QEvent::PaletteChange) {
        resolveColour();
    }
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased edge stays inside the widget; a radius of half the
    // height makes the ends semicircles.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    QColor fill = colour_;
    fill.setAlphaF(fillOpacity);
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    painter.fillPath(shape, fill);

    int x = horizontalPadding_;
    if (!symbol_.isNull()) {
        // Laid out in logical pixels: on a dense screen the pixmap holds more device pixels.
        const int size = symbolSize();
        // Centred vertically: a height of 24 and a symbol of 14 put its top at 5.
        painter.drawPixmap(QRect(x, (height() - size) / 2, size, size), symbol_);
        x += size + symbolSpacing;
    }
    // The text takes the palette's foreground colour rather than colour_, so it can differ from
    // the capsule's tint.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace orvella
