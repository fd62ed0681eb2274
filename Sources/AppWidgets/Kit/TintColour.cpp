// Tints to palette colours.
#include <AppWidgets/Kit/TintColour.hpp>

namespace orvella {

QColor secondaryTextColour(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

QColor tertiaryTextColour(const QPalette& palette) {
    QColor colour = secondaryTextColour(palette);
    colour.setAlphaF(colour.alphaF() * 0.7F);
    return colour;
}

QColor tintColour(PresentationTint tint, const QPalette& palette) {
    switch (tint) {
    case PresentationTint::secondary:
        return secondaryTextColour(palette);
    case PresentationTint::red:
        return QColor(0xFF, 0x3B, 0x30);
    case PresentationTint::blue:
        return QColor(0x00, 0x7A, 0xFF);
    case PresentationTint::green:
        return QColor(0x28, 0xB4, 0x46);
    case PresentationTint::orange:
        return QColor(0xFF, 0x95, 0x00);
    case PresentationTint::purple:
        return QColor(0xAF, 0x52, 0xDE);
    case PresentationTint::accent:
        return palette.color(QPalette::Highlight);
    }
    return secondaryTextColour(palette);
}

} // namespace orvella
