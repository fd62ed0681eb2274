// What the custom profile editor shows and how its controls change the draft, apart from any widget: the
// title, whether "Save & Use" may run, the assistance explanation, the live preview, the point rows, the
// template and assistance choices, and the curve chart's drag.
#pragma once

#include <AppFeatures/CustomProfiles/CustomCurveDragController.hpp>
#include <AppFeatures/CustomProfiles/CustomProfileDraft.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <QtCore/QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvella {

class CustomProfileEditorLogic {
public:
    // The choices of the "Start from" picker, in its order.
    static constexpr std::array<CoolingProfile, 3> startFromTemplates{
        CoolingProfile::calm, CoolingProfile::balanced, CoolingProfile::aggressive};
    // The slider's whole positions; position p stands for the demand p / 100.
    static constexpr int sliderPositions = 100;

    // Edits `profile`, or without one a new profile named "My profile" (in the user's language) with the
    // identifier `newProfileID`. The readings are those of the latest snapshot.
    CustomProfileEditorLogic(std::optional<CustomCoolingProfile> profile,
                             std::optional<double> currentTemperatureCelsius,
                             std::vector<double> currentFanRPM, UUID newProfileID = UUID::random());

    bool isEditing() const { return isEditing_; }
    const CustomProfileDraft& draft() const { return draft_; }
    CoolingProfile selectedTemplate() const { return selectedTemplate_; }
    // The "Start from" picker is offered for new profiles only.
    bool showsTemplatePicker() const { return !isEditing_; }
    std::optional<std::size_t> draggedPointIndex() const { return drag_.draggedPointIndex(); }

    // Inputs that follow each snapshot; neither touches the draft.
    void setLiveReadings(std::optional<double> currentTemperatureCelsius, std::vector<double> currentFanRPM);
    // While a cooling intent is in flight a new one would be dropped, so the draft is not handed on.
    void setCoolingIntentPending(bool pending) { coolingIntentPending_ = pending; }
    bool coolingIntentPending() const { return coolingIntentPending_; }

    // The user's edits.
    void setName(std::string name) { draft_.name = std::move(name); }
    void setAssistance(CustomCoolingAssistance assistance) { draft_.assistance = assistance; }
    // A different template replaces the points with its seeded curve (when the name allows seeding).
    void chooseTemplate(CoolingProfile templateProfile);
    void addPoint() { draft_.addPoint(); }
    void removePoint(std::size_t index);
    // Both clamp through the draft, keeping the other coordinate of the point.
    void setPointTemperature(std::size_t index, double temperatureCelsius);
    void setPointDemand(std::size_t index, double normalizedDemand);
    // The stepper: one whole degree up or down from the stored temperature, never past 30 or 110 °C.
    void stepPointTemperatureUp(std::size_t index);
    void stepPointTemperatureDown(std::size_t index);
    void setPointSliderPosition(std::size_t index, int position);
    void dragChanged(std::optional<double> temperatureCelsius, std::optional<double> normalizedDemand);
    void dragEnded() { drag_.dragEnded(); }

    // "Save & Use": the profile to hand on, then the editor closes; none leaves it open and changes nothing.
    std::optional<CustomCoolingProfile> save() const;

    // Derived texts and states, recomputed on every read.
    QString title() const;
    bool saveAllowed() const { return save().has_value(); }
    QString assistanceExplanation() const;
    QString currentTemperatureText() const;
    QString curveDemandText() const;
    QString observedRPMText() const;
    std::size_t pointCount() const { return draft_.points.size(); }
    bool canAddPoint() const { return draft_.canAddPoint(); }
    bool canRemovePoint() const { return draft_.canRemovePoint(); }
    // For an index the draft no longer has (a row being torn down) the texts are empty.
    QString pointNumberText(std::size_t index) const;
    QString pointTemperatureText(std::size_t index) const;
    QString pointDemandText(std::size_t index) const;
    QString removePointAccessibleName(std::size_t index) const;
    bool canStepPointTemperatureUp(std::size_t index) const;
    bool canStepPointTemperatureDown(std::size_t index) const;
    int pointSliderPosition(std::size_t index) const;

    static QString templateTitle(CoolingProfile templateProfile);
    static QString assistanceTitle(CustomCoolingAssistance assistance);

private:
    const CustomCurvePoint* point(std::size_t index) const;

    bool isEditing_;
    std::optional<double> currentTemperatureCelsius_;
    std::vector<double> currentFanRPM_;
    bool coolingIntentPending_ = false;
    CustomProfileDraft draft_;
    CoolingProfile selectedTemplate_ = CoolingProfile::balanced;
    CustomCurveDragController drag_;
};

} // namespace orvella
