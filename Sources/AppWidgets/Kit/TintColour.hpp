// The colour of each tint the screens' rules choose, in the window's palette, and the inks of text that
// read at 4.5:1 or better on every surface the screens paint (the window, cards, faint tinted washes).
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace orvella {

// Fixed hues for the named colours; secondary and accent follow the palette so they suit light and dark.
// At full strength: for symbols, fills and lines.
QColor tintColour(PresentationTint tint, const QPalette& palette);

// The tint as the colour of text: its hue, darkened (or in a dark palette lightened) as far as it takes.
QColor tintTextColour(PresentationTint tint, const QPalette& palette);

// The palette's secondary text colour: the muted ink of captions and explanations.
QColor secondaryTextColour(const QPalette& palette);
// Lighter than the secondary colour, for the least important texts.
QColor tertiaryTextColour(const QPalette& palette);

// The face and title of a prominent button: the accent colour, darkened as far as it takes for the
// palette's highlighted text to read on it.
QColor prominentFaceColour(const QPalette& palette);
QColor prominentTitleColour(const QPalette& palette);

} // namespace orvella
