// The custom profile editor's texts and the way its controls reach the draft.
#include <AppFeatures/CustomProfiles/CustomProfileEditorLogic.hpp>
#include <AppFeatures/CustomProfiles/ProfileNumberText.hpp>
#include <DomainModels/CustomCurve.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvella {

namespace {

// The translation context of the editor's texts, shared with its widgets.
constexpr const char* editorContext = "CustomProfileEditor";

// The English text is also the lookup key in the shared context, and Qt returns it unchanged when
// no translation is installed.
QString editorText(const char* english) {
    return QCoreApplication::translate(editorContext, english);
}

// Every text of the editor that cannot show a number falls back to this one placeholder: the
// temperature, the curve demand, the fan speeds and the point temperatures.
QString placeholder() {
    return QString::fromUtf16(ProfileNumberText::placeholder);
}

// An existing profile is copied into the draft as it stands. Otherwise the draft is seeded from
// the default name in the user's language, so whether the balanced curve or the fallback points
// are used depends on that translated name.
CustomProfileDraft initialDraft(const std::optional<CustomCoolingProfile>& profile, UUID newProfileID) {
    if (profile) {
        return CustomProfileDraft(*profile);
    }
    return CustomProfileDraft::newProfile(newProfileID, editorText("My profile").toStdString());
}

} // namespace

// The members are initialised in declaration order, and `profile` is not moved before initialDraft
// reads it. selectedTemplate_ starts as balanced, which matches the curve newProfile seeds, so
// picking Balanced first changes nothing.
CustomProfileEditorLogic::CustomProfileEditorLogic(std::optional<CustomCoolingProfile> profile,
                                                   std::optional<double> currentTemperatureCelsius,
                                                   std::vector<double> currentFanRPM, UUID newProfileID)
    : isEditing_(profile.has_value()), currentTemperatureCelsius_(currentTemperatureCelsius),
      currentFanRPM_(std::move(currentFanRPM)), draft_(initialDraft(profile, newProfileID)) {}

// Both readings are replaced together. The texts derived from them are recomputed on their next
// read, so no draft state needs to follow.
void CustomProfileEditorLogic::setLiveReadings(std::optional<double> currentTemperatureCelsius,
                                               std::vector<double> currentFanRPM) {
    currentTemperatureCelsius_ = currentTemperatureCelsius;
    currentFanRPM_ = std::move(currentFanRPM);
}

// Picking the template already selected returns early, so moved points are not thrown away. The
// choice is recorded before reseed, whether or not reseed changes the points.
void CustomProfileEditorLogic::chooseTemplate(CoolingProfile templateProfile) {
    if (templateProfile == selectedTemplate_) {
        return;
    }
    selectedTemplate_ = templateProfile;
    draft_.reseed(templateProfile);
}

// The draft takes a signed index, so the unsigned row index is converted for it.
void CustomProfileEditorLogic::removePoint(std::size_t index) {
    draft_.removePoint(static_cast<std::ptrdiff_t>(index));
}

// Returns null past the end. The pointer is into draft_.points, so it lasts only until the next
// edit that changes the point list.
const CustomCurvePoint* CustomProfileEditorLogic::point(std::size_t index) const {
    return index < draft_.points.size() ? &draft_.points[index] : nullptr;
}

// The stored demand is passed back with the new temperature, so movePoint clamps the temperature
// and leaves the demand where it was. An index the draft lacks does nothing.
void CustomProfileEditorLogic::setPointTemperature(std::size_t index, double temperatureCelsius) {
    if (const auto* current = point(index)) {
        draft_.movePoint(static_cast<std::ptrdiff_t>(index), temperatureCelsius, current->normalizedDemand);
    }
}

// The mirror of setPointTemperature: the stored temperature is kept and only the demand moves,
// clamped by the draft.
void CustomProfileEditorLogic::setPointDemand(std::size_t index, double normalizedDemand) {
    if (const auto* current = point(index)) {
        draft_.movePoint(static_cast<std::ptrdiff_t>(index), current->temperatureCelsius, normalizedDemand);
    }
}

// The step is capped at 110 °C here, and the draft then applies the neighbour spacing. For
// example, 72.4 °C with an upper neighbour at 74 °C gives 73.4, which the draft clamps to 73.
void CustomProfileEditorLogic::stepPointTemperatureUp(std::size_t index) {
    if (const auto* current = point(index)) {
        setPointTemperature(index, std::min(current->temperatureCelsius + 1.0,
                                            CustomProfileDraft::highestTemperatureCelsius));
    }
}

// For example, 30.5 °C steps to max(29.5, 30), which is 30. A lower neighbour closer than 1 °C
// below the new value is still enforced by the draft.
void CustomProfileEditorLogic::stepPointTemperatureDown(std::size_t index) {
    if (const auto* current = point(index)) {
        setPointTemperature(
            index, std::max(current->temperatureCelsius - 1.0, CustomProfileDraft::lowestTemperatureCelsius));
    }
}

// Out-of-range positions are clamped before dividing. For example, 150 becomes 100, giving demand
// 1.0, and 37 gives demand 0.37.
void CustomProfileEditorLogic::setPointSliderPosition(std::size_t index, int position) {
    const int bounded = std::clamp(position, 0, sliderPositions);
    setPointDemand(index, static_cast<double>(bounded) / sliderPositions);
}

// The drag controller receives the draft itself and applies its own changes to it.
void CustomProfileEditorLogic::dragChanged(std::optional<double> temperatureCelsius,
                                           std::optional<double> normalizedDemand) {
    drag_.dragChanged(temperatureCelsius, normalizedDemand, draft_);
}

// A pending cooling intent blocks saving even when the draft is valid, so saveAllowed is false as
// well until the intent settles.
std::optional<CustomCoolingProfile> CustomProfileEditorLogic::save() const {
    if (coolingIntentPending_) {
        return std::nullopt;
    }
    return draft_.validatedProfile();
}

QString CustomProfileEditorLogic::title() const {
    return isEditing_ ? editorText("Edit profile") : editorText("New profile");
}

// Both enumerators return from the switch. The final empty string covers only values outside them.
QString CustomProfileEditorLogic::assistanceExplanation() const {
    switch (draft_.assistance) {
    case CustomCoolingAssistance::predictionAssisted:
        return editorText(
            "Forecasts and confirmed recurring workloads may start cooling earlier, but can never "
            "reduce this curve.");
    case CustomCoolingAssistance::curveOnly:
        return editorText("Only this temperature curve requests cooling.");
    }
    return {};
}

// No reading, or a value wholeNumber refuses, shows the placeholder. For example, 72.5 gives
// "73°C".
QString CustomProfileEditorLogic::currentTemperatureText() const {
    if (!currentTemperatureCelsius_) {
        return placeholder();
    }
    const auto whole = ProfileNumberText::wholeNumber(*currentTemperatureCelsius_);
    return whole ? QString::number(static_cast<qlonglong>(*whole)) + QStringLiteral("°C") : placeholder();
}

// The draft's points are validated again on every read. A curve CustomCurve refuses, or a
// temperature it gives no demand for, shows the placeholder instead of a percentage.
QString CustomProfileEditorLogic::curveDemandText() const {
    if (!currentTemperatureCelsius_) {
        return placeholder();
    }
    std::optional<double> demand;
    try {
        demand = CustomCurve::validating(draft_.points).validatedDemand(*currentTemperatureCelsius_);
    } catch (const CustomCurveValidationException&) {
        return placeholder();
    }
    return demand ? ProfileNumberText::percentage(*demand) : placeholder();
}

// Speeds that are not finite are left out, not shown as placeholders. For example, {1200.4, NaN,
// 1850.5} gives "1200 · 1851 RPM", and a list with no finite speed gives the placeholder.
QString CustomProfileEditorLogic::observedRPMText() const {
    QStringList speeds;
    for (const double rpm : currentFanRPM_) {
        if (std::isfinite(rpm)) {
            speeds.append(ProfileNumberText::wholeNumberText(rpm));
        }
    }
    if (speeds.isEmpty()) {
        return placeholder();
    }
    return speeds.join(QStringLiteral(" · ")) + QStringLiteral(" RPM");
}

// Rows are numbered from one, so index 0 shows "1". The number passes through translation so a
// language can change how it is written.
QString CustomProfileEditorLogic::pointNumberText(std::size_t index) const {
    if (!point(index)) {
        return {};
    }
    return editorText("%1").arg(static_cast<qulonglong>(index) + 1);
}

// The unit is part of the translated text here, unlike in currentTemperatureText.
QString CustomProfileEditorLogic::pointTemperatureText(std::size_t index) const {
    const auto* current = point(index);
    if (!current) {
        return {};
    }
    const auto whole = ProfileNumberText::wholeNumber(current->temperatureCelsius);
    return whole ? editorText("%1°C").arg(static_cast<qlonglong>(*whole)) : placeholder();
}

QString CustomProfileEditorLogic::pointDemandText(std::size_t index) const {
    const auto* current = point(index);
    return current ? ProfileNumberText::percentage(current->normalizedDemand) : QString();
}

// For example, index 2 gives "Remove point 3", matching pointNumberText.
QString CustomProfileEditorLogic::removePointAccessibleName(std::size_t index) const {
    if (!point(index)) {
        return {};
    }
    return editorText("Remove point %1").arg(static_cast<qulonglong>(index) + 1);
}

// Only the 110 °C limit is checked here. The neighbour spacing is applied by the draft when the
// step runs.
bool CustomProfileEditorLogic::canStepPointTemperatureUp(std::size_t index) const {
    const auto* current = point(index);
    return current && current->temperatureCelsius < CustomProfileDraft::highestTemperatureCelsius;
}

bool CustomProfileEditorLogic::canStepPointTemperatureDown(std::size_t index) const {
    const auto* current = point(index);
    return current && current->temperatureCelsius > CustomProfileDraft::lowestTemperatureCelsius;
}

// A missing point or a demand that is not finite gives position 0. For example, 0.456 becomes
// 45.6, which rounds to 46.
int CustomProfileEditorLogic::pointSliderPosition(std::size_t index) const {
    const auto* current = point(index);
    if (!current || !std::isfinite(current->normalizedDemand)) {
        return 0;
    }
    // Demands stay within 0-1 in every draft; the clamp only guards the conversion.
    const double position = std::round(std::clamp(current->normalizedDemand, 0.0, 1.0) * sliderPositions);
    return static_cast<int>(position);
}

// Only the three "Start from" templates have titles; every other profile gets an empty string.
QString CustomProfileEditorLogic::templateTitle(CoolingProfile templateProfile) {
    switch (templateProfile) {
    case CoolingProfile::calm:
        return editorText("Calm");
    case CoolingProfile::balanced:
        return editorText("Balanced");
    case CoolingProfile::aggressive:
        return editorText("Aggressive");
    case CoolingProfile::appleSystem:
    case CoolingProfile::systemMaximum:
    case CoolingProfile::custom:
        break;
    }
    return {};
}

// Both enumerators are named, and the empty string covers only values outside them.
QString CustomProfileEditorLogic::assistanceTitle(CustomCoolingAssistance assistance) {
    switch (assistance) {
    case CustomCoolingAssistance::curveOnly:
        return editorText("Curve only");
    case CustomCoolingAssistance::predictionAssisted:
        return editorText("Prediction assisted");
    }
    return {};
}

} // namespace orvella
