// The screens' text sizes, weights and inks, relative to the application font and palette so that they follow
// them.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <QtGui/QFont>
#include <variant>

class QWidget;

namespace orvella {

// The inks of text: primary is the palette's text colour, secondary the muted one of captions and
// explanations, tertiary lighter still.
enum class TextInk { primary, secondary, tertiary };

} // namespace orvella

namespace orvella::TextStyle {

enum class Size { largeTitle, title2, title3, headline, body, callout, caption, caption2 };

// A text ink, or a tint as the colour of text.
using Ink = std::variant<TextInk, PresentationTint>;

// The application font at this size; headline is semibold unless another weight than normal is given.
QFont font(Size size, QFont::Weight weight = QFont::Normal);
void setSize(QWidget* widget, Size size, QFont::Weight weight = QFont::Normal);
// The widget's text (and its children's, and the titles of buttons) in this ink, worked out again whenever
// its palette changes, so that it reads at 4.5:1 or better in a light or dark palette alike. Disabled
// widgets keep the palette's greyed text. A later call replaces the ink.
void setInk(QWidget* widget, Ink ink);
void setSecondary(QWidget* widget);
void setTertiary(QWidget* widget);

} // namespace orvella::TextStyle
