/*
 * Checks HostSample, the record of one host reading, for field-by-field equality, for round trips
 * through JSON and binary property lists, and for the kind of DecodingError each malformed
 * document raises. Every test starts from sampleHost(), which packs edge values into one record,
 * and changes one thing at a time. The malformed-document test encodes that record into a
 * CodingValue tree, edits one top-level key, and writes the tree back to JSON, so each case has
 * exactly one defect. Decoding problems split into keyNotFound, typeMismatch and dataCorrupted.
 */
#include "RecordTesting.hpp"

#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Coding.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::host_sample_tests {
namespace {

using record_testing::expectRoundTrips;

// Quiet NaN is used to show that equality compares doubles with IEEE rules, so a NaN field never
// equals anything.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Builds a record that holds each kind of edge value at once: a fractional wall time that binary
// doubles hold exactly (0.125 is 1/8), an estimated measurement with a note, UINT64_MAX total
// memory, an unavailable measurement with no note, a stale temperature with no value, and a fan
// whose maximum is unavailable. Round trips can then compare the decoded record with plain
// equality.
HostSample sampleHost() {
    const auto smc = MeasurementSource::appleSMC;
    return HostSample{
        .timestamp = MonotonicInstant{5'000'000'000},
        .wallTime = Date(787'000'000.125),
        .cpuUsage = Measurement<double>::good(0.42, MeasurementSource::hostStatistics),
        .memoryUsedBytes =
            Measurement<std::uint64_t>(17'179'869'184ULL, MeasurementQuality::estimated,
                                       MeasurementSource::hostStatistics, "compressed pages counted"),
        .memoryTotalBytes = UINT64_MAX,
        .loadAverage1Minute =
            Measurement<double>::unavailable(MeasurementSource::hostStatistics, std::nullopt),
        .thermalState = ProductThermalState::fair,
        .temperatures = {TemperatureReading{.id = "Tp01",
                                            .label = "CPU performance core 1",
                                            .celsius = Measurement<double>::good(61.5, smc)},
                         TemperatureReading{.id = "Tg0j",
                                            .label = "GPU",
                                            .celsius = Measurement<double>(
                                                std::nullopt, MeasurementQuality::stale, smc, "old")}},
        .fans = {FanReading{.id = 0,
                            .actualRPM = Measurement<double>::good(1800, smc),
                            .minimumRPM = Measurement<double>::good(1200, smc),
                            .maximumRPM = Measurement<double>::good(4900, smc)},
                 FanReading{.id = 1,
                            .actualRPM = Measurement<double>::good(1810, smc),
                            .minimumRPM = Measurement<double>::good(1200, smc),
                            .maximumRPM = Measurement<double>::unavailable(smc, "key missing")}}};
}

// Each lambda changes exactly one part of a fresh sample, and the result must differ from an
// untouched sample. Swapping the two fans shows that the order of the arrays matters. Popping a
// temperature shows that their count matters.
TEST(HostSampleTest, EqualityComparesEveryFieldInOrder) {
    EXPECT_EQ(sampleHost(), sampleHost());
    const std::function<void(HostSample&)> changes[] = {
        [](HostSample& s) { s.timestamp = MonotonicInstant{1}; },
        [](HostSample& s) { s.wallTime = Date(787'000'000.25); },
        [](HostSample& s) { s.cpuUsage = Measurement<double>::good(nan, MeasurementSource::hostStatistics); },
        [](HostSample& s) {
            // This one replacement changes the value, the quality (estimated to good), the source
            // and the note together.
            s.memoryUsedBytes = Measurement<std::uint64_t>::good(1, MeasurementSource::derived);
        },
        [](HostSample& s) { s.memoryTotalBytes = 1; },
        [](HostSample& s) {
            // Turns an unavailable measurement with no value into a good one with value 1.
            s.loadAverage1Minute = Measurement<double>::good(1, MeasurementSource::hostStatistics);
        },
        [](HostSample& s) { s.thermalState = ProductThermalState::unavailable; },
        [](HostSample& s) { s.temperatures[1].label = "GPU 2"; },
        [](HostSample& s) { s.temperatures.pop_back(); },
        [](HostSample& s) { std::swap(s.fans[0], s.fans[1]); },
        [](HostSample& s) { s.fans[0].id = 2; },
    };
    // The index is streamed into the failure message so a failing case can be traced back to its
    // lambda.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        auto changed = sampleHost();
        changes[i](changed);
        EXPECT_NE(sampleHost(), changed) << "change " << i;
    }
    // The last step shows that -0.0 and 0.0 compare equal, which means equality uses
    // floating-point == rather than a bit-for-bit comparison.
    auto negativeZero = sampleHost();
    negativeZero.cpuUsage = Measurement<double>::good(-0.0, MeasurementSource::hostStatistics);
    auto zero = sampleHost();
    zero.cpuUsage = Measurement<double>::good(0.0, MeasurementSource::hostStatistics);
    EXPECT_EQ(negativeZero, zero);
}

TEST(HostSampleCodingTest, RoundTripsInBothFormats) {
    expectRoundTrips(sampleHost());
    // Empty arrays and a negative fractional wall time must also round trip, and they must not be
    // dropped from the output.
    auto empty = sampleHost();
    empty.temperatures.clear();
    empty.fans.clear();
    empty.wallTime = Date(-1.5);
    expectRoundTrips(empty);
    const auto json = encodeJSON(empty);
    // Empty arrays are written as [] rather than left out, and in the encoded order the
    // temperatures key comes right before fans.
    EXPECT_NE(json.find(R"("temperatures":[],"fans":[])"), std::string::npos) << json;
    // UINT64_MAX must appear as its exact integer digits, which a trip through a double could not
    // keep.
    EXPECT_NE(json.find(R"("memoryTotalBytes":18446744073709551615)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("wallTime":-1.5)"), std::string::npos) << json;
}

// Shows which keys are written: value appears only when present and note only when set. On
// decoding, unknown keys are ignored and a null note counts as no note.
TEST(HostSampleCodingTest, MeasurementsCodeOnlyPresentOptionals) {
    EXPECT_EQ(encodeJSON(Measurement<double>::good(42.5, MeasurementSource::appleSMC)),
              R"({"value":42.5,"quality":"good","source":"appleSMC"})");
    EXPECT_EQ(encodeJSON(Measurement<double>::unavailable(MeasurementSource::hostStatistics)),
              R"({"quality":"unavailable","source":"hostStatistics"})");
    // A good quality with no value is kept as good on decoding. The constructor in
    // MeasurementTests would turn that same input into unavailable.
    const auto decoded =
        decodeJSON<Measurement<double>>(R"({"quality":"good","source":"derived","other":1})");
    EXPECT_EQ(decoded.quality(), MeasurementQuality::good);
    EXPECT_EQ(decoded.value(), std::nullopt);
    // The integer 3 decodes as the double 3.0, and the null note decodes as absent, so the result
    // equals a plain good measurement.
    EXPECT_EQ(
        decodeJSON<Measurement<double>>(R"({"value":3,"quality":"good","source":"derived","note":null})"),
        Measurement<double>::good(3, MeasurementSource::derived));
    // A decoded good measurement without a value keeps its quality, also through a property list.
    EXPECT_EQ(decodePropertyList<Measurement<double>>(encodePropertyList(decoded)).quality(),
              MeasurementQuality::good);
}

TEST(HostSampleCodingTest, RejectsMalformedDocuments) {
    // A minimal valid measurement (stale, no value) that fills nested records, so that only the
    // intended defect makes a case fail.
    const std::string measurement = R"({"quality":"stale","source":"appleSMC"})";
    // An empty replacement removes the key. Anything else is parsed as JSON and takes the key's
    // place.
    const auto sampleWith = [&](std::string_view replaceKey, std::string_view replacement) {
        CodingValue document;
        encodeValue(document, sampleHost());
        auto& fields = document.dictionary();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it->first == replaceKey) {
                if (replacement.empty()) {
                    // erase invalidates the iterator, so the break that follows is required before
                    // the loop could advance it.
                    fields.erase(it);
                } else {
                    it->second = readJSON(replacement);
                }
                break;
            }
        }
        return writeJSON(document);
    };
    // Pattern in the expected kinds: a JSON value of the wrong type gives typeMismatch, and a
    // value of the right type that is unknown, has the wrong case, is fractional, or is out of
    // range gives dataCorrupted. A missing required key gives keyNotFound, as the temperature
    // without a label and the measurement without a source show.
    const struct {
        std::string json;
        DecodingError::Kind kind;
    } cases[] = {
        {sampleWith("fans", ""), DecodingError::Kind::keyNotFound},
        {sampleWith("timestamp", ""), DecodingError::Kind::keyNotFound},
        {sampleWith("thermalState", R"("Fair")"), DecodingError::Kind::dataCorrupted},
        {sampleWith("thermalState", R"("hot")"), DecodingError::Kind::dataCorrupted},
        {sampleWith("temperatures", R"([{"id":"Tp01","celsius":)" + measurement + "}]"),
         DecodingError::Kind::keyNotFound},
        {sampleWith("fans", R"([{"id":1.5,"actualRPM":)" + measurement + R"(,"minimumRPM":)" + measurement +
                                R"(,"maximumRPM":)" + measurement + "}]"),
         DecodingError::Kind::dataCorrupted},
        {sampleWith("cpuUsage", R"({"value":"high","quality":"good","source":"hostStatistics"})"),
         DecodingError::Kind::typeMismatch},
        {sampleWith("cpuUsage", R"({"value":0.5,"quality":"Good","source":"hostStatistics"})"),
         DecodingError::Kind::dataCorrupted},
        {sampleWith("cpuUsage", R"({"value":0.5,"quality":"good"})"), DecodingError::Kind::keyNotFound},
        {sampleWith("memoryUsedBytes", R"({"value":1.5,"quality":"good","source":"hostStatistics"})"),
         DecodingError::Kind::dataCorrupted},
        {sampleWith("memoryTotalBytes", "-1"), DecodingError::Kind::dataCorrupted},
        {sampleWith("wallTime", R"("2025-01-01")"), DecodingError::Kind::typeMismatch},
    };
    // Decoding must throw. A document that decodes is reported with ADD_FAILURE, and a wrong kind
    // prints the document and the error text.
    for (const auto& c : cases) {
        try {
            decodeJSON<HostSample>(c.json);
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json << "\n" << error.what();
        }
    }
}

} // namespace
} // namespace orvella::host_sample_tests
