// The contrast of text against what lies behind it, as the Web Content Accessibility Guidelines measure it
// (relative luminance of sRGB colours), and the colours that reach a given contrast.
#pragma once

#include <QtGui/QColor>
#include <span>

namespace orvella::Contrast {

// The ratio that body text needs against its background (WCAG 2, level AA).
inline constexpr double minimumForText = 4.5;

// Of the colour's opaque red, green and blue: 0 for black, 1 for white.
double relativeLuminance(const QColor& colour);
// From 1 (no contrast) to 21 (black on white), the same either way round.
double ratio(const QColor& first, const QColor& second);
// `top`, with its alpha, painted over an opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// The colour of the same hue and saturation as `wanted`, lightened or darkened as little as possible, that
// reads at `minimum` or better against every one of the backgrounds; `wanted` itself when it already does.
// Darker on light backgrounds, lighter on dark ones. Opaque.
QColor readable(const QColor& wanted, std::span<const QColor> backgrounds, double minimum);

} // namespace orvella::Contrast
