// The screens' text sizes, weights and inks, relative to the application font so that they follow it.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QWidget;

namespace orvella {

// The inks of text: primary is the palette's text colour, secondary the muted one of captions and
// explanations, tertiary lighter still.
enum class TextInk { primary, secondary, tertiary };

} // namespace orvella

namespace orvella::TextStyle {

enum class Size { largeTitle, title2, title3, headline, body, callout, caption, caption2 };

// The application font at this size; headline is semibold unless another weight than normal is given.
QFont font(Size size, QFont::Weight weight = QFont::Normal);
void setSize(QWidget* widget, Size size, QFont::Weight weight = QFont::Normal);
// Text (and the labels of buttons) in this colour; disabled widgets keep the palette's greyed text.
void setInk(QWidget* widget, const QColor& colour);
// Secondary is the palette's muted text colour; tertiary is lighter still.
void setSecondary(QWidget* widget);
void setTertiary(QWidget* widget);

} // namespace orvella::TextStyle
