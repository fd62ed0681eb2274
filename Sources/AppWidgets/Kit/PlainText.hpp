// Texts from data in the places where Qt reads more into a string than its characters: tooltips, which
// render a text that looks like markup as rich text, button and menu titles, which take "&" as the mark
// of a shortcut, and labels, which take their paragraph's direction from the text's first letter.
#pragma once

#include <QtCore/QString>

class QWidget;

namespace orvella::PlainText {

// The tooltip that shows the text exactly as written.
QString toolTip(const QString& text);
// The button or menu title that shows every "&" of the text.
QString buttonTitle(const QString& text);
// The label text that reads in the widget's layout direction: a text that is only an isolated name has no
// letter of its own to set a direction, and a label would read it left to right in a right-to-left layout.
QString inLayoutDirection(const QWidget& label, const QString& text);

} // namespace orvella::PlainText
