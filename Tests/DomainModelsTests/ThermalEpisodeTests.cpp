/*
 * Checks ThermalEpisode equality and coding, plus the JSON form of ThermalForecast and the raw
 * values of EpisodePhase. Tests start from a fixed episode and change one field per case. Coding
 * tests pin the exact JSON output, show that absent optionals are left out, and list documents
 * that must fail: names in the wrong case or unknown, malformed identifiers, wrong types, missing
 * required keys and negative instants.
 */
#include "RecordTesting.hpp"

#include <DomainModels/ThermalEpisode.hpp>
#include <DomainModels/ThermalForecast.hpp>
#include <Platform/Coding/Coding.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::thermal_episode_tests {
namespace {

using record_testing::expectRoundTrips;

// parse returns an optional, which is dereferenced here. The exact uppercase text returns later in
// the expected JSON.
const UUID episodeID = *UUID::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

ThermalEpisode sampleEpisode() {
    return ThermalEpisode{.id = episodeID,
                          .phase = EpisodePhase::warning,
                          .startedAt = MonotonicInstant{10},
                          .updatedAt = MonotonicInstant{20},
                          .peakTemperatureCelsius = 91.25,
                          .reasonCode = "rapid_temperature_rise"};
}

// A default UUID differs from the fixed id. An empty peak, and a NaN peak, both differ from 91.25.
TEST(ThermalEpisodeTest, EqualityComparesEveryField) {
    EXPECT_EQ(sampleEpisode(), sampleEpisode());
    const std::function<void(ThermalEpisode&)> changes[] = {
        [](ThermalEpisode& e) { e.id = UUID(); },
        [](ThermalEpisode& e) { e.phase = EpisodePhase::critical; },
        [](ThermalEpisode& e) { e.startedAt = MonotonicInstant{11}; },
        [](ThermalEpisode& e) { e.updatedAt = MonotonicInstant{21}; },
        [](ThermalEpisode& e) { e.peakTemperatureCelsius.reset(); },
        [](ThermalEpisode& e) { e.peakTemperatureCelsius = std::numeric_limits<double>::quiet_NaN(); },
        [](ThermalEpisode& e) { e.reasonCode = "os_thermal_serious"; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        auto changed = sampleEpisode();
        changes[i](changed);
        EXPECT_NE(sampleEpisode(), changed) << "change " << i;
    }
    // With a NaN peak, an episode does not equal itself.
    auto notANumber = sampleEpisode();
    notANumber.peakTemperatureCelsius = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(notANumber, notANumber);
}

TEST(ThermalEpisodeCodingTest, RoundTripsAndOmitsAbsentOptionals) {
    auto episode = sampleEpisode();
    expectRoundTrips(episode);
    // An empty peak, a start time of UINT64_MAX, and a 500-character reason code must all survive
    // both formats.
    episode.peakTemperatureCelsius.reset();
    // The record relates no field to another: an update before the start is stored as it is.
    episode.startedAt = MonotonicInstant{UINT64_MAX};
    episode.reasonCode = std::string(500, 'r');
    expectRoundTrips(episode);
    // Key order is fixed, and the id is written in uppercase with hyphens.
    EXPECT_EQ(
        encodeJSON(sampleEpisode()),
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","phase":"warning","startedAt":10,"updatedAt":20,)"
        R"("peakTemperatureCelsius":91.25,"reasonCode":"rapid_temperature_rise"})");

    // Positional initialisation in field order. The negative horizon is kept, and the empty median
    // and upper bound are left out of the JSON.
    const ThermalForecast blank{
        ForecastPurpose::displayOutcome, -30, std::nullopt, std::nullopt, MeasurementQuality::unavailable,
        "RC model; too little history"};
    EXPECT_EQ(encodeJSON(blank),
              R"({"purpose":"displayOutcome","horizonSeconds":-30,"quality":"unavailable",)"
              R"("assumption":"RC model; too little history"})");
    expectRoundTrips(blank);
    // An INT64_MAX horizon and an empty assumption must round trip as well.
    expectRoundTrips(ThermalForecast{.purpose = ForecastPurpose::noActionRisk,
                                     .horizonSeconds = INT64_MAX,
                                     .medianCelsius = 70.5,
                                     .upperCelsius = std::nullopt,
                                     .quality = MeasurementQuality::good,
                                     .assumption = ""});
}

TEST(ThermalEpisodeCodingTest, DecodesOnlyExactCaseNamesAndValidIdentifiers) {
    // The peak fragment is pasted in as given, so it must start with its own comma, or be empty to
    // leave the key out.
    const auto episodeJSON = [](std::string_view id, std::string_view phase, std::string_view peak) {
        return R"({"id":")" + std::string(id) + R"(","phase":")" + std::string(phase) +
               R"(","startedAt":1,"updatedAt":2)" + std::string(peak) + R"(,"reasonCode":"r"})";
    };
    // Lowercase UUID text decodes to the same id as the uppercase form, and a null peak becomes
    // nullopt.
    const auto lower = decodeJSON<ThermalEpisode>(episodeJSON(
        "6f9619ff-8b86-d011-b42d-00c04fc964ff", "recovering", R"(,"peakTemperatureCelsius":null)"));
    EXPECT_EQ(lower.id, episodeID);
    EXPECT_EQ(lower.phase, EpisodePhase::recovering);
    EXPECT_EQ(lower.peakTemperatureCelsius, std::nullopt);
    // The integer 80 decodes as the double 80.0.
    EXPECT_EQ(decodeJSON<ThermalEpisode>(
                  episodeJSON(episodeID.uuidString(), "normal", R"(,"peakTemperatureCelsius":80)"))
                  .peakTemperatureCelsius,
              80.0);

    // In order: wrong-case phase, unknown phase, UUID without hyphens, string peak, missing
    // reasonCode, and negative startedAt. Each must throw.
    const std::string failing[] = {
        episodeJSON(episodeID.uuidString(), "Warning", ""),
        episodeJSON(episodeID.uuidString(), "hot", ""),
        episodeJSON("6F9619FF8B86D011B42D00C04FC964FF", "normal", ""),
        episodeJSON(episodeID.uuidString(), "normal", R"(,"peakTemperatureCelsius":"hot")"),
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","phase":"normal","startedAt":1,"updatedAt":2})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","phase":"normal","startedAt":-1,"updatedAt":2,"reasonCode":""})",
    };
    for (const auto& json : failing) {
        EXPECT_THROW(decodeJSON<ThermalEpisode>(json), DecodingError) << json;
    }
    // A forecast purpose name in the wrong case is rejected. A missing assumption is rejected even
    // though an empty one is accepted.
    EXPECT_THROW(decodeJSON<ThermalForecast>(
                     R"({"purpose":"DisplayOutcome","horizonSeconds":30,"quality":"good","assumption":""})"),
                 DecodingError);
    EXPECT_THROW(
        decodeJSON<ThermalForecast>(R"({"purpose":"displayOutcome","horizonSeconds":30,"quality":"good"})"),
        DecodingError);
}

// The phase names are listed in declaration order and indexed by the size of allEpisodePhases, so
// the list must grow along with the enumeration. Matching is case-sensitive.
TEST(EpisodePhaseTest, RawValuesFollowDeclarationOrder) {
    const char* phases[] = {"normal", "warming", "warning", "critical", "recovering"};
    for (std::size_t i = 0; i < allEpisodePhases.size(); ++i) {
        EXPECT_EQ(rawValue(allEpisodePhases[i]), phases[i]);
        EXPECT_EQ(episodePhaseFromRawValue(phases[i]), allEpisodePhases[i]);
    }
    EXPECT_EQ(episodePhaseFromRawValue("Normal"), std::nullopt);
}

} // namespace
} // namespace orvella::thermal_episode_tests
