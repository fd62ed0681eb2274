// Texts from data in the two places where Qt reads more into a string than its characters: tooltips, which
// render a text that looks like markup as rich text, and button and menu titles, which take "&" as the mark
// of a shortcut.
#pragma once

#include <QtCore/QString>

namespace orvella::PlainText {

// The tooltip that shows the text exactly as written.
QString toolTip(const QString& text);
// The button or menu title that shows every "&" of the text.
QString buttonTitle(const QString& text);

} // namespace orvella::PlainText
