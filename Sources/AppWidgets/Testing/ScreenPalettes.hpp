// The two palettes the screens are tried and pictured under: the style's own light palette, and a dark
// palette of the kind a desktop's dark theme sets.
#pragma once

#include <QtGui/QPalette>

namespace orvella::test {

QPalette lightPalette();
QPalette darkPalette();

} // namespace orvella::test
