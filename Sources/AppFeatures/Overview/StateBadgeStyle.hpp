// How the thermal state badge and the overview's header show one thermal state: title, symbol and colour.
#pragma once

#include <AppFeatures/Cooling/PresentationTint.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <QtCore/QString>

namespace orvella {

struct StateBadgeStyle {
    QString title;
    QString symbol;
    PresentationTint tint;

    // Serious and critical share red and differ by symbol and title only.
    static StateBadgeStyle of(ProductThermalState state);
};

// "Stable", "Warm", "Hot", "Critical" or "Unavailable", localised.
QString thermalTitle(ProductThermalState state);

} // namespace orvella
