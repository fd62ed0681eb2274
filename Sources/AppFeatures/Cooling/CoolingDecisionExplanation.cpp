// The values behind the "Why this decision" card and the sentences for the agent's reason codes.
#include <AppFeatures/Cooling/CoolingDecisionExplanation.hpp>
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Cooling/CoolingTextTableInternals.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <QtCore/QSet>
#include <algorithm>
#include <array>
#include <utility>

namespace orvella {

namespace {

using cooling_text::translated;

// The source sentence is marked with QT_TRANSLATE_NOOP so the translation tools collect it. It is
// translated only when looked up.
struct ReasonSentence {
    std::string_view code;
    const char* sentence;
};

// "cool_now" and "cool_now_floor" share one sentence.
constexpr std::array<ReasonSentence, 21> reasonSentences{{
    {"apple_system_control", QT_TRANSLATE_NOOP("CoolingPresentation", "macOS is managing the fans.")},
    {"temperature_profile",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The current temperature was evaluated against this profile.")},
    {"heat_debt", QT_TRANSLATE_NOOP("CoolingPresentation",
                                    "Sustained heat raised cooling above the basic temperature curve.")},
    {"forecast_risk",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The 60-second forecast requested earlier cooling.")},
    {"recurring_workload_floor",
     QT_TRANSLATE_NOOP("CoolingPresentation", "A recurring high-load pattern kept a small cooling reserve.")},
    {"policy_standby_apple_owned",
     QT_TRANSLATE_NOOP("CoolingPresentation", "No extra cooling is needed, so macOS remains in control.")},
    {"cool_now", QT_TRANSLATE_NOOP("CoolingPresentation", "Cool Now temporarily requests maximum cooling.")},
    {"cool_now_floor",
     QT_TRANSLATE_NOOP("CoolingPresentation", "Cool Now temporarily requests maximum cooling.")},
    {"custom_temperature_curve",
     QT_TRANSLATE_NOOP("CoolingPresentation", "Demand follows your custom temperature curve.")},
    {"custom_forecast_curve",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The forecast moved demand forward on your custom curve.")},
    {"custom_heat_debt",
     QT_TRANSLATE_NOOP("CoolingPresentation", "Recent sustained heat kept assisted cooling elevated.")},
    {"confirmed_workload_signature",
     QT_TRANSLATE_NOOP("CoolingPresentation", "A confirmed recurring workload requested earlier cooling.")},
    {"comfort_below_engagement_threshold",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The extra demand is too small to take fan control yet.")},
    {"comfort_minimum_hold",
     QT_TRANSLATE_NOOP("CoolingPresentation", "Cooling remains engaged briefly to avoid rapid fan cycling.")},
    {"comfort_down_ramp", QT_TRANSLATE_NOOP("CoolingPresentation", "Cooling is stepping down smoothly.")},
    {"comfort_epsilon",
     QT_TRANSLATE_NOOP("CoolingPresentation", "A tiny demand change was ignored to keep fan speed stable.")},
    {"comfort_force_bypass", QT_TRANSLATE_NOOP("CoolingPresentation", "Cool Now bypassed comfort delays.")},
    {"deterministic_temperature_bypass",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The temperature curve requested cooling directly.")},
    {"comfort_release_dwell_complete",
     QT_TRANSLATE_NOOP("CoolingPresentation", "The hold interval ended and control returned to macOS.")},
    {"os_thermal_pressure_restore",
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "macOS reported serious thermal pressure, so system control was restored.")},
    {"required_temperature_unavailable",
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "A reliable temperature is not available; extra control is off.")},
}};

// Lookup returns the first match, so a repeated code would hide its later sentence. This
// compile-time check fails the build if, for example, "cool_now" were listed twice.
constexpr bool listsEachCodeOnce() {
    for (std::size_t i = 0; i < reasonSentences.size(); ++i) {
        for (std::size_t j = i + 1; j < reasonSentences.size(); ++j) {
            if (reasonSentences[i].code == reasonSentences[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(listsEachCodeOnce());

// The selected custom curve's span, its end points rounded halves away from zero; nothing when there is no
// selection, no such profile or no point.
std::optional<QString> customBand(const std::vector<CustomCoolingProfile>& profiles,
                                  const std::optional<UUID>& selectedProfileID) {
    // Finds the selected profile by id and takes its curve's first and last point temperatures as
    // the two ends. Each end is rounded with ties away from zero, so 72.5 gives 73. A missing
    // profile or an empty curve gives nothing, and the caller falls back to the balanced band.
    if (!selectedProfileID) {
        return std::nullopt;
    }
    const auto found = std::ranges::find_if(
        profiles, [&](const CustomCoolingProfile& profile) { return profile.id() == *selectedProfileID; });
    if (found == profiles.end() || found->curve().points().empty()) {
        return std::nullopt;
    }
    const auto& points = found->curve().points();
    const auto lower = wholeNumber(points.front().temperatureCelsius, TieRounding::awayFromZero);
    const auto upper = wholeNumber(points.back().temperatureCelsius, TieRounding::awayFromZero);
    // A validated curve lies within 30–110 °C, so both always round.
    if (!lower || !upper) {
        return std::nullopt;
    }
    return CoolingDecisionExplanation::bandText(*lower, *upper);
}

} // namespace

// Everything is computed once here from the snapshot and control state. The text accessors only
// format the stored values.
CoolingDecisionExplanation::CoolingDecisionExplanation(const DashboardSnapshot& snapshot,
                                                       const CoolingControlState& state)
    : currentTemperature_(maximumTemperature(snapshot.host())),
      forecastTemperature_(forecastTemperature(snapshot.forecasts())),
      temperatureBand_(temperatureBand(state.requestedProfile(), snapshot.customCoolingProfiles(),
                                       snapshot.selectedCustomProfileID())),
      evaluatedDemand_(state.evaluatedDemand()),
      reasonDescriptions_(reasonDescriptions(state.reasonCodes())) {}

QString CoolingDecisionExplanation::currentTemperatureText() const {
    return PresentationFormatters::temperature(currentTemperature_);
}

QString CoolingDecisionExplanation::forecastTemperatureText() const {
    return PresentationFormatters::temperature(forecastTemperature_);
}

QString CoolingDecisionExplanation::demandText() const {
    return PresentationFormatters::percentage(evaluatedDemand_);
}

// Matches only forecasts whose purpose is displayOutcome and whose horizon is exactly 60 seconds.
// No match gives nothing.
std::optional<double>
CoolingDecisionExplanation::forecastTemperature(const std::vector<ThermalForecast>& forecasts) {
    // Only the first match counts, even when it has no upper value and a later one does.
    const auto found = std::ranges::find_if(forecasts, [](const ThermalForecast& forecast) {
        return forecast.purpose == ForecastPurpose::displayOutcome && forecast.horizonSeconds == 60;
    });
    return found == forecasts.end() ? std::nullopt : found->upperCelsius;
}

// Fixed bands per profile: calm is 78–96 and aggressive is 65–86. Balanced, and custom without a
// usable curve, both fall through to 72–92. For example, custom with an unknown selected id shows
// "72–92°C".
QString CoolingDecisionExplanation::temperatureBand(CoolingProfile requested,
                                                    const std::vector<CustomCoolingProfile>& profiles,
                                                    const std::optional<UUID>& selectedProfileID) {
    switch (requested) {
    case CoolingProfile::appleSystem:
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Managed by macOS"));
    case CoolingProfile::systemMaximum:
        // This profile has no band: its description stands in, where a span would read as a temperature.
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Maximum cooling continuously"));
    case CoolingProfile::calm:
        return bandText(78, 96);
    case CoolingProfile::balanced:
        break;
    case CoolingProfile::aggressive:
        return bandText(65, 86);
    case CoolingProfile::custom:
        if (auto band = customBand(profiles, selectedProfileID)) {
            return *std::move(band);
        }
        break;
    }
    return bandText(72, 92);
}

// Whole degrees are joined by an en dash with the unit after the upper end only, so 72 and 92 give
// "72–92°C". QString::number ignores locale digits.
QString CoolingDecisionExplanation::bandText(std::int64_t lowerCelsius, std::int64_t upperCelsius) {
    return QString::number(lowerCelsius) + QChar(u'\u2013') + QString::number(upperCelsius) +
           QStringLiteral("\u00B0C");
}

// A linear scan of the table. Translation happens at call time, so the text follows the current
// language. An unknown code gives nothing.
std::optional<QString> CoolingDecisionExplanation::reasonDescription(std::string_view code) {
    for (const auto& [candidate, sentence] : reasonSentences) {
        if (candidate == code) {
            return translated(sentence);
        }
    }
    return std::nullopt;
}

// Keeps the codes' order and drops unknown codes. For example, ["cool_now", "cool_now_floor",
// "unknown"] gives one line, since the first two share a sentence.
QStringList CoolingDecisionExplanation::reasonDescriptions(const std::vector<std::string>& codes) {
    QStringList descriptions;
    // Compared on the translated text: two codes a translation merges show one line.
    QSet<QString> taken;
    for (const auto& code : codes) {
        auto description = reasonDescription(code);
        if (description && !taken.contains(*description)) {
            taken.insert(*description);
            descriptions.append(*std::move(description));
        }
    }
    return descriptions;
}

} // namespace orvella
