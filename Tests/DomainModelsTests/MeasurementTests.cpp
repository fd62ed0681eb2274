/*
 * Checks Measurement on its own: how construction stores quality when there is no value, what the
 * named constructors produce, IEEE and canonical-text equality, and the case-sensitive mapping
 * between raw strings and the quality and source enumerations, in declaration order.
 */
#include <DomainModels/Measurement.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::measurement_tests {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The general constructor downgrades only the pair of no value and good quality, to unavailable. A
// stale or contradictory quality with no value is kept, and an unavailable quality with value 5
// keeps both the value and the quality.
TEST(MeasurementTest, ConstructionTurnsOnlyAGoodMissingValueIntoUnavailable) {
    struct Case {
        std::optional<double> value;
        MeasurementQuality given;
        MeasurementQuality stored;
    };
    const Case cases[] = {
        {std::nullopt, MeasurementQuality::good, MeasurementQuality::unavailable},
        {std::nullopt, MeasurementQuality::stale, MeasurementQuality::stale},
        {std::nullopt, MeasurementQuality::contradictory, MeasurementQuality::contradictory},
        {5.0, MeasurementQuality::unavailable, MeasurementQuality::unavailable},
        {5.0, MeasurementQuality::good, MeasurementQuality::good},
    };
    for (const auto& c : cases) {
        // The note has leading and trailing spaces, so the checks also prove that notes are stored
        // without trimming.
        const Measurement<double> m(c.value, c.given, MeasurementSource::derived, "  kept as is  ");
        // The raw name of the given quality is streamed so that a failure shows which row failed.
        EXPECT_EQ(m.quality(), c.stored) << rawValue(c.given);
        EXPECT_EQ(m.value(), c.value);
        EXPECT_EQ(m.note(), "  kept as is  ");
    }
    // stored() skips the downgrade and keeps a good quality with no value, as a decoded
    // measurement does.
    const auto decoded = Measurement<double>::stored(std::nullopt, MeasurementQuality::good,
                                                     MeasurementSource::derived, std::nullopt);
    EXPECT_EQ(decoded.quality(), MeasurementQuality::good);
}

// good() leaves the note empty, while unavailable() takes a note and sets no value.
TEST(MeasurementTest, NamedConstructors) {
    const auto good = Measurement<double>::good(42.5, MeasurementSource::appleSMC);
    EXPECT_EQ(good.value(), 42.5);
    EXPECT_EQ(good.quality(), MeasurementQuality::good);
    EXPECT_EQ(good.note(), std::nullopt);
    const auto missing =
        Measurement<std::uint64_t>::unavailable(MeasurementSource::hostStatistics, "no pages");
    EXPECT_EQ(missing.value(), std::nullopt);
    EXPECT_EQ(missing.quality(), MeasurementQuality::unavailable);
    EXPECT_EQ(missing.note(), "no pages");
}

// Each pair below differs in exactly one part. Signed zeros compare equal, NaN is unequal even to
// an identical NaN, and a set note differs from an empty one.
TEST(MeasurementTest, EqualityComparesEveryFieldWithIEEEDoubles) {
    const auto s = MeasurementSource::appleSMC;
    const auto q = MeasurementQuality::good;
    EXPECT_EQ(Measurement<double>(0.0, q, s, "n"), Measurement<double>(-0.0, q, s, "n"));
    EXPECT_NE(Measurement<double>(nan, q, s, std::nullopt), Measurement<double>(nan, q, s, std::nullopt));
    EXPECT_NE(Measurement<double>(1.0, q, s, "a"), Measurement<double>(1.0, q, s, "b"));
    EXPECT_NE(Measurement<double>(1.0, q, s, "a"), Measurement<double>(1.0, q, s, std::nullopt));
    EXPECT_NE(Measurement<double>(1.0, q, s, std::nullopt),
              Measurement<double>(1.0, MeasurementQuality::estimated, s, std::nullopt));
    EXPECT_NE(Measurement<double>(1.0, q, s, std::nullopt),
              Measurement<double>(1.0, q, MeasurementSource::replay, std::nullopt));
    EXPECT_NE(Measurement<double>(1.0, q, s, std::nullopt),
              Measurement<double>(std::nullopt, MeasurementQuality::unavailable, s, std::nullopt));
    // Notes compare by canonical equivalence: precomposed and decomposed e-acute are the same note.
    EXPECT_EQ(Measurement<double>(1.0, q, s, "caf\u00e9"), Measurement<double>(1.0, q, s, "cafe\u0301"));
}

// The string arrays list the raw values in declaration order, and the loops index them by the size
// of the all-values arrays, so each list must grow along with its enumeration.
TEST(MeasurementTest, RawValuesFollowDeclarationOrderAndAreCaseSensitive) {
    const char* qualities[] = {"good", "estimated", "stale", "unavailable", "contradictory"};
    for (std::size_t i = 0; i < allMeasurementQualities.size(); ++i) {
        EXPECT_EQ(rawValue(allMeasurementQualities[i]), qualities[i]);
        EXPECT_EQ(measurementQualityFromRawValue(qualities[i]), allMeasurementQualities[i]);
    }
    const char* sources[] = {"processInfo", "hostStatistics", "libproc", "appleSMC", "derived", "replay"};
    for (std::size_t i = 0; i < allMeasurementSources.size(); ++i) {
        EXPECT_EQ(rawValue(allMeasurementSources[i]), sources[i]);
        EXPECT_EQ(measurementSourceFromRawValue(sources[i]), allMeasurementSources[i]);
    }
    // Lookups match case exactly, and an empty string maps to no source.
    EXPECT_EQ(measurementQualityFromRawValue("Good"), std::nullopt);
    EXPECT_EQ(measurementSourceFromRawValue("applesmc"), std::nullopt);
    EXPECT_EQ(measurementSourceFromRawValue(""), std::nullopt);
}

} // namespace
} // namespace orvella::measurement_tests
