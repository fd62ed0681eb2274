// A symbol and its text side by side.
#include <AppWidgets/Cooling/SymbolLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace orvella {

SymbolLabel::SymbolLabel(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbolName_(symbol), symbol_(new QLabel(this)), text_(new QLabel(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Top alignment keeps the symbol beside the first line when the text wraps onto several lines.
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    text_->setWordWrap(true);
    // The text is also the widget's accessible name, and setText keeps the two in step.
    setAccessibleName(text);
    drawSymbol();
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::setSymbolColour(const QColor& colour) {
    symbolColour_ = colour;
    drawSymbol();
}

void SymbolLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol follows the text's size and, unless coloured, its ink.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        // The symbol's size comes from the font's height and its default colour from the palette,
        // so a change to either has to redraw it.
        text_->setFont(font());
        text_->setPalette(palette());
        drawSymbol();
    }
}

void SymbolLabel::drawSymbol() {
    // An invalid symbolColour_, which is the default until setSymbolColour is called, means the
    // text's own WindowText colour. The size is one line of the current font, so a font 16 pixels
    // high gives a 16 by 16 symbol.
    const QColor colour = symbolColour_.isValid() ? symbolColour_ : palette().color(QPalette::WindowText);
    const int size = QFontMetrics(font()).height();
    IconRegistry::applyFitted(symbol_, symbolName_, size, colour);
}

} // namespace orvella
