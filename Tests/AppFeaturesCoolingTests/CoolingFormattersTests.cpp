// Whole numbers by both tie rules, the range guard, and the placeholder for what cannot be shown.
#include <AppFeatures/Cooling/CoolingFormatters.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella {
namespace {

using CoolingFormatters::TieRounding;

// One row per input: the expected whole number under each tie rule, or nullopt where the value
// cannot become an int64.
struct RoundingCase {
    double value;
    std::optional<std::int64_t> toEven;
    std::optional<std::int64_t> awayFromZero;
};

TEST(CoolingFormattersTest, WholeNumbersByEachTieRule) {
    // A double holds 2^63 exactly, but it is one past the int64 maximum, so it must be rejected
    // while its negation, exactly the int64 minimum, must be accepted.
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 0.49999999999999994 is the largest double below one half, where adding 0.5 before flooring
    // would give 1; 4503599627370497 is 2^52 + 1, already whole, where adding 0.5 cannot be
    // represented and would round to the next integer.
    const std::vector<RoundingCase> cases{
        {72.5, 72, 73},
        {73.5, 74, 74},
        {-0.5, 0, -1},
        {-2.5, -2, -3},
        {55.5, 56, 56},
        {92.4, 92, 92},
        {0.49999999999999994, 0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
        {-limit, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        {limit, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        // Labels any failure with the row's input value.
        SCOPED_TRACE(row.value);
        EXPECT_EQ(CoolingFormatters::wholeNumber(row.value, TieRounding::toEven), row.toEven);
        EXPECT_EQ(CoolingFormatters::wholeNumber(row.value, TieRounding::awayFromZero), row.awayFromZero);
    }
}

TEST(CoolingFormattersTest, TemperaturesAndPercentages) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // 70.6 is not a tie and rounds up to 71.
    EXPECT_EQ(CoolingFormatters::temperature(70.6, english).toStdString(), "71°");
    // 72.5 shows as 72, so temperatures round ties to even rather than away from zero.
    EXPECT_EQ(CoolingFormatters::temperature(72.5, english).toStdString(), "72°");
    EXPECT_EQ(CoolingFormatters::temperature(std::nullopt, english).toStdString(), "—");
    // 1e300 is beyond int64 range and gets the same dash as a missing reading.
    EXPECT_EQ(CoolingFormatters::temperature(1e300, english).toStdString(), "—");
    // Percentages take a fraction, so 0.42 becomes 42 after scaling by 100.
    EXPECT_EQ(CoolingFormatters::percentage(0.42, english).toStdString(), "42%");
    EXPECT_EQ(CoolingFormatters::percentage(1.0, english).toStdString(), "100%");
    EXPECT_EQ(CoolingFormatters::percentage(std::numeric_limits<double>::quiet_NaN(), english).toStdString(),
              "—");
    EXPECT_EQ(CoolingFormatters::percentage(std::numeric_limits<double>::max(), english).toStdString(), "—");
    // Under a German locale the sign is still the ASCII hyphen-minus and no decimals appear.
    EXPECT_EQ(CoolingFormatters::temperature(-3.0, QLocale(QLocale::German, QLocale::Germany)).toStdString(),
              "-3°");
}

} // namespace
} // namespace orvella
