// What a user reads from a widget, after Qt has interpreted its text: a label's or tooltip's rich text as
// rendered, a button title without its shortcut marks.
#pragma once

#include <QtCore/QString>

class QLabel;

namespace orvella::test {

QString shownLabelText(const QLabel& label);
QString shownToolTip(const QString& toolTip);
QString shownButtonTitle(const QString& title);

} // namespace orvella::test
