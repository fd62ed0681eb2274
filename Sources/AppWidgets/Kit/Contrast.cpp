// Relative luminance, contrast ratios and readable colours.
#include <AppWidgets/Kit/Contrast.hpp>
#include <algorithm>
#include <array>
#include <cmath>

namespace orvella::Contrast {
namespace {

// Linear light of each 8-bit sRGB value.
const std::array<double, 256>& linear() {
    // Built once, on first use; for example 128 is 0.502, past 0.04045, so it becomes ((0.502 +
    // 0.055) / 1.055)^2.4 ≈ 0.216.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double channel = static_cast<double>(i) / 255.0;
            values[i] = channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

double worstRatio(const QColor& colour, std::span<const QColor> backgrounds) {
    // Starts at the highest ratio there is, so no backgrounds give 21.
    double worst = 21;
    for (const QColor& background : backgrounds) {
        worst = std::min(worst, ratio(colour, background));
    }
    return worst;
}

} // namespace

double relativeLuminance(const QColor& colour) {
    // rgb() leaves alpha out, so a translucent colour is measured as if opaque.
    const QRgb rgb = colour.rgb();
    const auto& table = linear();
    return 0.2126 * table[static_cast<std::size_t>(qRed(rgb))] +
           0.7152 * table[static_cast<std::size_t>(qGreen(rgb))] +
           0.0722 * table[static_cast<std::size_t>(qBlue(rgb))];
}

double ratio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor over(const QColor& top, const QColor& bottom) {
    // Only the top's alpha is used; the result is opaque whatever the bottom's alpha.
    const double alpha = top.alphaF();
    const auto mix = [alpha](int upper, int lower) {
        return static_cast<int>(std::lround(upper * alpha + lower * (1 - alpha)));
    };
    const QColor base = bottom.toRgb();
    const QColor paint = top.toRgb();
    return QColor(mix(paint.red(), base.red()), mix(paint.green(), base.green()),
                  mix(paint.blue(), base.blue()));
}

QColor readable(const QColor& wanted, std::span<const QColor> backgrounds, double minimum) {
    QColor opaque = wanted.toRgb();
    opaque.setAlpha(255);
    // No backgrounds leave nothing to fail against, so the wanted colour is only made opaque.
    if (backgrounds.empty() || worstRatio(opaque, backgrounds) >= minimum) {
        return opaque;
    }
    // The average luminance of the backgrounds picks the direction; above 0.18 the text is
    // darkened.
    double luminance = 0;
    for (const QColor& background : backgrounds) {
        luminance += relativeLuminance(background);
    }
    // Text on light backgrounds reads by being darker, on dark ones by being lighter.
    const bool darken = luminance / static_cast<double>(backgrounds.size()) > 0.18;
    const QColor hsl = opaque.toHsl();
    const auto at = [&hsl](double lightness) {
        return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(lightness)).toRgb();
    };
    // Luminance grows with lightness at a fixed hue and saturation: bisect between the wanted lightness,
    // which fails, and black or white, which reads best.
    double failing = hsl.lightnessF();
    double reading = darken ? 0.0 : 1.0;
    // When even black or white falls short, that extreme is the best there is and is returned.
    if (worstRatio(at(reading), backgrounds) < minimum) {
        return at(reading);
    }
    // reading always stays on a passing lightness, so the result meets the minimum; 16 halvings
    // leave a gap under 1/65536 of the starting one.
    for (int step = 0; step < 16; ++step) {
        const double middle = (failing + reading) / 2;
        (worstRatio(at(middle), backgrounds) >= minimum ? reading : failing) = middle;
    }
    return at(reading);
}

} // namespace orvella::Contrast
