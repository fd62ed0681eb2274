// Tints to palette colours, and the text inks that stay readable.
#include <AppWidgets/Kit/Contrast.hpp>
#include <AppWidgets/Kit/TintColour.hpp>
#include <array>
#include <vector>

namespace orvella {
namespace {

// The secondary ink keeps a step above the tertiary one so that the two stay apart; the tertiary ink meets
// the guideline with a little to spare against the worst surface.
constexpr double secondaryContrast = 5.0;
constexpr double tertiaryContrast = 4.6;
constexpr double tintContrast = 4.6;
// The strongest wash behind text, and the card's base colour over the window.
constexpr float washOpacity = 0.12F;
constexpr float cardOpacity = 0.72F;

QColor withAlpha(QColor colour, float alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QColor fixedTint(PresentationTint tint) {
    switch (tint) {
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
    case PresentationTint::secondary:
    case PresentationTint::accent:
        break;
    }
    return {};
}

// Every surface text is painted on: the window, the base colour, a card, and each tint's faint wash over the
// window and over a card.
std::vector<QColor> textSurfaces(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor card = Contrast::over(withAlpha(palette.color(QPalette::Base), cardOpacity), window);
    std::vector<QColor> surfaces{window, Contrast::over(palette.color(QPalette::Base), window), card};
    for (const PresentationTint tint :
         {PresentationTint::red, PresentationTint::blue, PresentationTint::green, PresentationTint::orange,
          PresentationTint::purple, PresentationTint::accent}) {
        const QColor wash = withAlpha(tintColour(tint, palette), washOpacity);
        surfaces.push_back(Contrast::over(wash, window));
        surfaces.push_back(Contrast::over(wash, card));
    }
    const QColor muted = withAlpha(palette.color(QPalette::PlaceholderText), washOpacity);
    surfaces.push_back(Contrast::over(muted, window));
    surfaces.push_back(Contrast::over(muted, card));
    return surfaces;
}

QColor mutedText(const QPalette& palette, float strength, double contrast) {
    const QColor window = palette.color(QPalette::Window);
    const QColor muted =
        Contrast::over(withAlpha(palette.color(QPalette::PlaceholderText), strength), window);
    return Contrast::readable(muted, textSurfaces(palette), contrast);
}

} // namespace

QColor tintColour(PresentationTint tint, const QPalette& palette) {
    switch (tint) {
    case PresentationTint::secondary:
        return secondaryTextColour(palette);
    case PresentationTint::accent:
        return palette.color(QPalette::Highlight);
    case PresentationTint::red:
    case PresentationTint::blue:
    case PresentationTint::green:
    case PresentationTint::orange:
    case PresentationTint::purple:
        break;
    }
    return fixedTint(tint);
}

QColor tintTextColour(PresentationTint tint, const QPalette& palette) {
    if (tint == PresentationTint::secondary) {
        return secondaryTextColour(palette);
    }
    return Contrast::readable(tintColour(tint, palette), textSurfaces(palette), tintContrast);
}

QColor secondaryTextColour(const QPalette& palette) {
    return mutedText(palette, 1, secondaryContrast);
}

QColor tertiaryTextColour(const QPalette& palette) {
    return mutedText(palette, 0.7F, tertiaryContrast);
}

QColor prominentFaceColour(const QPalette& palette) {
    const std::array<QColor, 1> title{prominentTitleColour(palette)};
    return Contrast::readable(palette.color(QPalette::Highlight), title, tintContrast);
}

QColor prominentTitleColour(const QPalette& palette) {
    return palette.color(QPalette::HighlightedText);
}

} // namespace orvella
