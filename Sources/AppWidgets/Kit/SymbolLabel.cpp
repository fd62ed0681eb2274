// Drawing a symbol in its ink.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <QtCore/QEvent>

namespace orvella {

SymbolLabel::SymbolLabel(const QString& symbol, int size, Ink ink, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size), ink_(ink) {
    // It shows no text, and never takes one for markup either.
    setTextFormat(Qt::PlainText);
    // Square at the symbol's size; setSymbolSize keeps it square.
    setFixedSize(size_, size_);
    setAlignment(Qt::AlignCenter);
    draw();
}

void SymbolLabel::setSymbol(const QString& symbol) {
    if (symbol != symbol_) {
        symbol_ = symbol;
        // Forgetting the drawn colour makes draw() repaint, since its check would otherwise see an
        // unchanged ink and ratio and skip.
        drawnColour_ = QColor();
        draw();
    }
}

void SymbolLabel::setSymbolSize(int size) {
    if (size != size_) {
        size_ = size;
        setFixedSize(size_, size_);
        drawnColour_ = QColor();
        draw();
    }
}

void SymbolLabel::setInk(Ink ink) {
    if (ink != ink_) {
        // No reset here: if the new ink resolves to the colour already drawn, draw() rightly
        // skips.
        ink_ = ink;
        draw();
    }
}

QColor SymbolLabel::colour() const {
    if (const auto* tint = std::get_if<PresentationTint>(&ink_)) {
        return tintColour(*tint, palette());
    }
    // Primary breaks out to the foreground role below.
    switch (std::get<TextInk>(ink_)) {
    case TextInk::primary:
        break;
    case TextInk::secondary:
        return secondaryTextColour(palette());
    case TextInk::tertiary:
        return tertiaryTextColour(palette());
    }
    // Inside a button the text around it is the button's.
    return palette().color(foregroundRole());
}

void SymbolLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // A light or dark switch arrives here; the ink is worked out again and repainted only if
        // its colour differs.
        draw();
    }
}

void SymbolLabel::draw() {
    const QColor ink = colour();
    const qreal ratio = devicePixelRatioF();
    // Skips when neither colour nor pixel ratio changed since the last drawing.
    if (ink == drawnColour_ && ratio == drawnRatio_) {
        return;
    }
    drawnColour_ = ink;
    drawnRatio_ = ratio;
    // An empty symbol or a size of zero or less shows nothing, with the colour still recorded so a
    // repeat stays cleared.
    if (symbol_.isEmpty() || size_ <= 0) {
        clear();
        return;
    }
    // Sets the pixmap at size × size for this ratio, and records the symbol name on the label.
    IconRegistry::apply(this, symbol_, size_, ink);
}

} // namespace orvella
