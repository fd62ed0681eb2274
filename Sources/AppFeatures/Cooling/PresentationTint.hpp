// The named colours the cooling screen's rules choose; the widgets turn each into the palette's colour.
#pragma once

#include <cstdint>

namespace orvella {

enum class PresentationTint : std::uint8_t { secondary, red, blue, green, orange, purple };

} // namespace orvella
