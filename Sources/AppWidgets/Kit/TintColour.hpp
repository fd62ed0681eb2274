// The colour of each tint the screens' rules choose, in the window's palette.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace orvella {

// Fixed hues for the named colours; secondary and accent follow the palette so they suit light and dark.
QColor tintColour(PresentationTint tint, const QPalette& palette);

// The palette's secondary text colour: the muted ink of captions and explanations.
QColor secondaryTextColour(const QPalette& palette);
// Lighter than the secondary colour, for the least important texts.
QColor tertiaryTextColour(const QPalette& palette);

} // namespace orvella
