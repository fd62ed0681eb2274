// Titles and values with their accessible texts.
#include <AppWidgets/Kit/ValueLabel.hpp>
#include <QtWidgets/QLabel>

namespace orvella::ValueLabel {

// Each text is written only when it changes: every write of an accessible text is announced.
void setTitle(QLabel* title, QLabel* value, const QString& text) {
    if (title->text() != text) {
        title->setText(text);
        value->setAccessibleName(text);
    }
}

void setValue(QLabel* value, const QString& text) {
    if (value->text() != text || value->accessibleDescription() != text) {
        value->setText(text);
        value->setAccessibleDescription(text);
    }
}

} // namespace orvella::ValueLabel
