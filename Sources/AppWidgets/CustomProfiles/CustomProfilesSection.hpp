// The custom curves on the cooling screen: one row per stored profile with its select button and actions
// menu, "New profile", the editor sheet and the delete confirmation.
#pragma once

#include <AppFeatures/CustomProfiles/CustomProfilesSectionLogic.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace orvella {

class CustomProfilesSection : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Each is called once per user action, synchronously, with the value the user chose.
        std::function<void(const CustomCoolingProfile&)> saveProfile;
        std::function<void(const UUID&)> selectProfile;
        std::function<void(const UUID&)> deleteProfile;
    };

    explicit CustomProfilesSection(Actions actions, QWidget* parent = nullptr);

    // Every new set of inputs updates the rows in place; an open editor takes the live readings as its
    // preview without touching its draft.
    void setInputs(CustomProfilesSectionInputs inputs, std::optional<double> currentTemperatureCelsius,
                   std::vector<double> currentFanRPM);

private:
    Actions actions_;
    CustomProfilesSectionInputs inputs_;
    std::optional<double> currentTemperatureCelsius_;
    std::vector<double> currentFanRPM_;
};

} // namespace orvella
