// The default categorical palette.
#include <AppFeatures/Charts/PlotScene.hpp>
#include <array>

namespace orvella {

// The index wraps modulo the seven colours, so any index is valid and the eighth series reuses the
// first colour.
PlotColour PlotColour::palette(std::size_t index) {
    static constexpr std::array<std::uint32_t, 7> colours{0x007AFF, 0x34C759, 0xFF9500, 0xAF52DE,
                                                          0xFF3B30, 0x32ADE6, 0xFFCC00};
    return PlotColour{colours[index % colours.size()]};
}

} // namespace orvella
