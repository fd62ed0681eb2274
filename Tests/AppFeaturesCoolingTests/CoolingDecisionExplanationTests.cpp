// The "Why this decision" values: readings, the 60-second forecast, bands and reason sentences.
#include <AppFeatures/Cooling/CoolingDecisionExplanation.hpp>
#include <AppFeatures/Cooling/CoolingHostReadings.hpp>
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::cooling_decision_explanation_tests {
namespace {

using namespace cooling_testing;

// Converting to std::string lets the comparisons below use plain std::vector<std::string> values.
std::vector<std::string> strings(const QStringList& texts) {
    std::vector<std::string> result;
    for (const auto& text : texts) {
        result.push_back(text.toStdString());
    }
    return result;
}

// The state defaults to empty, so tests about readings or forecasts only describe the snapshot.
CoolingDecisionExplanation explain(SnapshotDescription snapshot, StateDescription state = {}) {
    return CoolingDecisionExplanation(makeSnapshot(std::move(snapshot)), makeState(std::move(state)));
}

TEST(CoolingDecisionExplanationTest, CurrentTemperatureIsTheHottestFiniteReading) {
    // Readings that are missing, NaN or infinite in either direction are skipped, whatever their
    // order. No finite reading gives "—". A value of 72.5 shows as 72°, unlike the band's halves,
    // which round away from zero.
    const std::vector<std::pair<std::vector<TemperatureReading>, std::string>> cases{
        {{reading("Tp01", 48.2), reading("Tp05", notANumber), reading("Tp09", std::nullopt)}, "48°"},
        {{reading("Tp09", std::nullopt), reading("Tp05", notANumber), reading("Tp01", 48.2)}, "48°"},
        {{reading("Tp05", notANumber), reading("Tp01", 48.2),
          reading("Tp0D", -std::numeric_limits<double>::infinity()), reading("Tp0Y", 47.9)},
         "48°"},
        {{reading("Tp01", 70.6), reading("Tg0G", 72.5)}, "72°"},
        {{reading("Tp09", std::nullopt)}, "—"},
        {{reading("Tp05", notANumber), reading("Tp0D", std::numeric_limits<double>::infinity())}, "—"},
        {{}, "—"},
    };
    for (const auto& [temperatures, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(explain({.temperatures = temperatures}).currentTemperatureText().toStdString(), text);
    }
}

TEST(CoolingDecisionExplanationTest, ForecastIsTheUpperValueOfTheFirstDisplayForecastAtSixtySeconds) {
    using enum ForecastPurpose;
    // Only displayOutcome forecasts at exactly 60 seconds count, and the first one wins. In the
    // first case that is 80.4, shown as 80°, and the later 90 is ignored. If the first match has
    // no upper value the result is "—", with no fall-back to a later forecast.
    const std::vector<std::pair<std::vector<ThermalForecast>, std::string>> cases{
        {{forecast(noActionRisk, 60, 99), forecast(displayOutcome, 30, 75),
          forecast(displayOutcome, 60, 80.4, 70), forecast(displayOutcome, 60, 90)},
         "80°"},
        {{forecast(displayOutcome, 60, std::nullopt), forecast(displayOutcome, 60, 85)}, "—"},
        {{forecast(displayOutcome, 30, 75), forecast(displayOutcome, 90, 81), forecast(noActionRisk, 60, 88)},
         "—"},
        {{}, "—"},
    };
    for (const auto& [forecasts, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(explain({.forecasts = forecasts}).forecastTemperatureText().toStdString(), text);
    }
}

struct BandCase {
    const char* name;
    CoolingProfile requested;
    std::optional<UUID> selected;
    std::string band;
};

// twin has the same id as wide, and the expected "60–95°C" shows that the first matching profile
// is used. A selection counts only when custom is requested. An unknown selection or no selection
// gives the same band as balanced.
TEST(CoolingDecisionExplanationTest, TemperatureBandOfTheRequestedProfile) {
    const auto wide = customProfile(profileID(1), "Wide", 60, 95);
    const auto halves = customProfile(profileID(2), "Halves", 55.5, 92.4);
    const auto twin = customProfile(profileID(1), "Twin", 40, 50);
    const std::vector<BandCase> cases{
        {"custom curve", CoolingProfile::custom, wide.id(), "60–95°C"},
        {"custom curve rounded halves away from zero", CoolingProfile::custom, halves.id(), "56–92°C"},
        {"custom selection matching no profile", CoolingProfile::custom, profileID(9), "72–92°C"},
        {"custom without a selection", CoolingProfile::custom, std::nullopt, "72–92°C"},
        {"calm", CoolingProfile::calm, std::nullopt, "78–96°C"},
        {"balanced", CoolingProfile::balanced, wide.id(), "72–92°C"},
        {"aggressive", CoolingProfile::aggressive, std::nullopt, "65–86°C"},
        {"Apple System", CoolingProfile::appleSystem, std::nullopt, "Managed by macOS"},
        {"system maximum has no span", CoolingProfile::systemMaximum, std::nullopt,
         "Maximum cooling continuously"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto explanation =
            explain({.customProfiles = {wide, halves, twin}, .selectedCustomProfileID = row.selected},
                    {.requested = row.requested});
        EXPECT_EQ(explanation.temperatureBand().toStdString(), row.band);
    }
}

TEST(CoolingDecisionExplanationTest, ReasonSentencesOncePerTextInFirstOrder) {
    const auto lines = [](std::vector<std::string> codes) {
        return strings(explain({}, {.reasonCodes = std::move(codes)}).reasonDescriptions());
    };
    // Five codes give two sentences: a sentence already shown is not repeated, and fan_whisper
    // adds nothing, so the sentences keep the order in which their codes first appear.
    EXPECT_EQ(lines({"cool_now", "cool_now_floor", "heat_debt", "fan_whisper", "heat_debt"}),
              (std::vector<std::string>{"Cool Now temporarily requests maximum cooling.",
                                        "Sustained heat raised cooling above the basic temperature curve."}));
    // Codes are matched exactly, so a change of case or a trailing space gives no sentence.
    EXPECT_EQ(lines({"fan_whisper", "HEAT_DEBT", "heat_debt "}), std::vector<std::string>{});
    EXPECT_EQ(lines({}), std::vector<std::string>{});
    EXPECT_EQ(CoolingDecisionExplanation::reasonDescription("os_thermal_pressure_restore")->toStdString(),
              "macOS reported serious thermal pressure, so system control was restored.");
}

// Maps two different sentences to one text, as a translation may.
class MergingTranslator : public QTranslator {
public:
    // Two source sentences are given one German text. An empty result means no translation, so
    // every other sentence stays in its English source.
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        const std::string source = sourceText;
        if (source == "Demand follows your custom temperature curve." ||
            source == "The temperature curve requested cooling directly.") {
            return QStringLiteral("Die Temperaturkurve bestimmt die Kühlung.");
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST(CoolingDecisionExplanationTest, SentencesAreComparedAsTranslated) {
    int argc = 1;
    char name[] = "AppFeaturesCoolingTests";
    char* argv[] = {name, nullptr};
    // The application object lives only for this test. installTranslator's result is asserted, so
    // a failed install stops the test instead of checking untranslated text.
    QCoreApplication application(argc, argv);
    MergingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // The first and third codes' sentences become the same German text after translation, so the
    // third is dropped as a duplicate. heat_debt keeps its English sentence.
    const auto lines = CoolingDecisionExplanation::reasonDescriptions(
        {"custom_temperature_curve", "heat_debt", "deterministic_temperature_bypass"});
    // The translator is removed before the checks, so it is not left installed once the local
    // translator and application are destroyed.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(strings(lines),
              (std::vector<std::string>{"Die Temperaturkurve bestimmt die Kühlung.",
                                        "Sustained heat raised cooling above the basic temperature curve."}));
}

TEST(CoolingDecisionExplanationTest, EvaluatedDemandAsAPercentage) {
    // The demand fraction is shown as a whole percentage: 1.0 gives 100% and 0.42 gives 42%. No
    // demand gives "—".
    EXPECT_EQ(explain({}, {.demand = 1.0}).demandText().toStdString(), "100%");
    EXPECT_EQ(explain({}, {.demand = 0.42}).demandText().toStdString(), "42%");
    EXPECT_EQ(explain({}, {.demand = std::nullopt}).demandText().toStdString(), "—");
}

TEST(CoolingHostReadingsTest, HottestReadingAndPresentFanSpeeds) {
    const auto snapshot =
        makeSnapshot({.temperatures = {reading("Tp01", 61.5), reading("Tp05", notANumber)},
                      .fans = {fan(0, 1200), fan(1, std::nullopt), fan(2, notANumber), fan(3, -5)}});
    EXPECT_EQ(maximumTemperature(snapshot.host()), 61.5);
    const auto speeds = currentFanSpeeds(snapshot.host());
    ASSERT_EQ(speeds.size(), 3U);
    EXPECT_EQ(speeds[0], 1200);
    EXPECT_TRUE(std::isnan(speeds[1]));
    EXPECT_EQ(speeds[2], -5);
    EXPECT_FALSE(maximumTemperature(makeSnapshot({.temperatures = {reading("Tp05", notANumber)}}).host()));
}

} // namespace
} // namespace orvella::cooling_decision_explanation_tests
