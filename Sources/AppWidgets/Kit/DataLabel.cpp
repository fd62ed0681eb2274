// A label that never reads its text as markup.
#include <AppWidgets/Kit/DataLabel.hpp>

namespace orvella {

DataLabel::DataLabel(QWidget* parent) : DataLabel(QString(), parent) {}

DataLabel::DataLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Before the text: an automatic format would take a text that looks like markup for rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
}

} // namespace orvella
