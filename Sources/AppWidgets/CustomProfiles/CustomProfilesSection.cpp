// The custom curves on the cooling screen.
#include "CustomProfilesSection.hpp"

#include <utility>

namespace orvella {

CustomProfilesSection::CustomProfilesSection(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cooling.custom-profiles"));
}

void CustomProfilesSection::setInputs(CustomProfilesSectionInputs inputs,
                                      std::optional<double> currentTemperatureCelsius,
                                      std::vector<double> currentFanRPM) {
    inputs_ = std::move(inputs);
    currentTemperatureCelsius_ = currentTemperatureCelsius;
    currentFanRPM_ = std::move(currentFanRPM);
}

} // namespace orvella
