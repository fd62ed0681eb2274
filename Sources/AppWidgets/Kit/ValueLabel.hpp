// Values shown beside their titles, as assistive technology reads them: a value's label is named after its
// title and describes itself with its text.
#pragma once

class QLabel;
class QString;

namespace orvella::ValueLabel {

// Shows the title and names the value's label after it.
void setTitle(QLabel* title, QLabel* value, const QString& text);
// Shows the value and reads it out as the label's description.
void setValue(QLabel* value, const QString& text);

} // namespace orvella::ValueLabel
