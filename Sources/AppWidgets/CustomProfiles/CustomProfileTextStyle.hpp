// The text looks of the custom profile screens, as fonts and palettes applied to labels.
#pragma once

class QLabel;
class QWidget;

namespace orvella::CustomProfileTextStyle {

// Bold at the body size.
void headline(QWidget* widget);
// Slightly smaller than the body.
void callout(QWidget* widget, bool semibold = false);
// The smallest text.
void caption(QWidget* widget, bool medium = false);
// The secondary text colour.
void secondary(QWidget* widget);

} // namespace orvella::CustomProfileTextStyle
