// The thermal states' titles, symbols and colours.
#include <AppFeatures/Overview/StateBadgeStyle.hpp>
#include <QtCore/QCoreApplication>
#include <array>
#include <cstddef>

namespace orvella {

namespace {

// One table row per thermal state: the untranslated English title that serves as the catalogue
// key, the symbol name, and the tint.
struct Look {
    ProductThermalState state;
    const char* title;
    const char* symbol;
    PresentationTint tint;
};

// The titles belong to the shared formatters' context, so that one catalogue entry serves every screen.
constexpr std::array<Look, 5> looks{{
    {ProductThermalState::nominal, QT_TRANSLATE_NOOP("PresentationFormatters", "Stable"),
     "checkmark.circle.fill", PresentationTint::green},
    {ProductThermalState::fair, QT_TRANSLATE_NOOP("PresentationFormatters", "Warm"), "thermometer.medium",
     PresentationTint::orange},
    {ProductThermalState::serious, QT_TRANSLATE_NOOP("PresentationFormatters", "Hot"),
     "exclamationmark.triangle.fill", PresentationTint::red},
    {ProductThermalState::critical, QT_TRANSLATE_NOOP("PresentationFormatters", "Critical"),
     "exclamationmark.octagon.fill", PresentationTint::red},
    {ProductThermalState::unavailable, QT_TRANSLATE_NOOP("PresentationFormatters", "Unavailable"),
     "questionmark.circle", PresentationTint::secondary},
}};

// Holds only when the table lists every state in the order of allProductThermalStates and has no
// extra rows, so the static_assert below stops the build if a state is added or the rows are
// reordered.
constexpr bool followsStates() {
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (looks[i].state != allProductThermalStates[i]) {
            return false;
        }
    }
    return looks.size() == allProductThermalStates.size();
}
static_assert(followsStates());

// Linear search over the five rows; any value that matches no row falls back to the last row, the
// unavailable look.
const Look& lookOf(ProductThermalState state) {
    for (const auto& look : looks) {
        if (look.state == state) {
            return look;
        }
    }
    return looks.back();
}

} // namespace

StateBadgeStyle StateBadgeStyle::of(ProductThermalState state) {
    const auto& look = lookOf(state);
    return {thermalTitle(state), QString::fromLatin1(look.symbol), look.tint};
}

// Translates in the same context the table's titles were marked with, so the catalogue entry is
// found; StateBadgeStyle::of takes its title from here as well.
QString thermalTitle(ProductThermalState state) {
    return QCoreApplication::translate("PresentationFormatters", lookOf(state).title);
}

} // namespace orvella
