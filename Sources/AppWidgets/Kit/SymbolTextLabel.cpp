// A symbol and its text side by side.
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QBoxLayout>

namespace orvella {

SymbolTextLabel::SymbolTextLabel(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolLabel(symbol, QFontMetrics(font()).height(), TextInk::primary, this)),
      text_(new DataLabel(text, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Top-aligned so it sits beside the first line when the text wraps; the text takes all the
    // stretch.
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    text_->setWordWrap(true);
    // The accessible name mirrors the text; setText keeps the two in step.
    setAccessibleName(text);
}

void SymbolTextLabel::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString SymbolTextLabel::text() const {
    return text_->text();
}

void SymbolTextLabel::setSymbolInk(SymbolLabel::Ink ink) {
    // Replaces the default primary ink, which follows the colour of the surrounding text.
    symbol_->setInk(ink);
}

void SymbolTextLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbol keeps to the height of a line of the text.
    if (event->type() == QEvent::FontChange) {
        symbol_->setSymbolSize(QFontMetrics(font()).height());
    }
}

} // namespace orvella
