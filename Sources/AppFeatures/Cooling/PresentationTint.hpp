// The named colours the screens' rules choose; the widgets turn each into the palette's colour.
#pragma once

#include <cstdint>

namespace orvella {

enum class PresentationTint : std::uint8_t { secondary, red, blue, green, orange, purple, accent };

} // namespace orvella
