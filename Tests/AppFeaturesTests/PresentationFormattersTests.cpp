// The display texts of numbers and case names, in an English and a German locale.
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace orvella {
namespace {

namespace fmt = PresentationFormatters;

// Both locales are used in every row: the English one groups thousands with a comma and the German
// one with a period, as in "1,234°" against "1.234°", while the degree, percent and RPM suffixes
// stay the same in both.
const QLocale english{QLocale::English, QLocale::UnitedStates};
const QLocale german{QLocale::German, QLocale::Germany};
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The em dash is what every formatter returns when it has no displayable whole number: absent
// input, NaN, either infinity, or a rounded value beyond the 64-bit range.
const QString dash = QStringLiteral("\u2014");

using Formatter = QString (*)(std::optional<double>, const QLocale&);

// One row of the table. It names the formatter to call, its input and the exact text expected in
// each locale, and `name` labels a failure through SCOPED_TRACE.
struct NumberCase {
    const char* name;
    Formatter format;
    std::optional<double> value;
    const char* inEnglish;
    const char* inGerman;
};

// Temperature and percentage break ties to even (72.5 gives 72, 73.5 gives 74, and 0.125 × 100 =
// 12.5 gives 12), while rpm breaks them away from zero (2500.5 gives 2501, -0.5 gives -1).
// Percentage scales by 100 with no clamping, so 1.5 gives 150%. The rows near 2^63 mark the edge
// of int64: the largest double below it still prints, and 2^63, 1e19 and 1e300 fall back to the
// dash.
const NumberCase numberCases[] = {
    {"temperature of 71.6", fmt::temperature, 71.6, "72°", "72°"},
    {"temperature of 72.5, half to even", fmt::temperature, 72.5, "72°", "72°"},
    {"temperature of 73.5, half to even", fmt::temperature, 73.5, "74°", "74°"},
    {"temperature of 0.4", fmt::temperature, 0.4, "0°", "0°"},
    {"temperature of -3.2", fmt::temperature, -3.2, "-3°", "-3°"},
    {"temperature of 1234.4, grouped", fmt::temperature, 1234.4, "1,234°", "1.234°"},
    {"percentage of 0", fmt::percentage, 0.0, "0%", "0%"},
    {"percentage of 1", fmt::percentage, 1.0, "100%", "100%"},
    {"percentage of 0.999", fmt::percentage, 0.999, "100%", "100%"},
    {"percentage of 0.424", fmt::percentage, 0.424, "42%", "42%"},
    {"percentage of 0.125, half to even", fmt::percentage, 0.125, "12%", "12%"},
    {"percentage of 1.5, not clamped", fmt::percentage, 1.5, "150%", "150%"},
    {"percentage of -0.2, not clamped", fmt::percentage, -0.2, "-20%", "-20%"},
    {"rpm of 1234.4", fmt::rpm, 1234.4, "1,234 RPM", "1.234 RPM"},
    {"rpm of 2500.5, half away from zero", fmt::rpm, 2500.5, "2,501 RPM", "2.501 RPM"},
    {"rpm of -0.5, half away from zero", fmt::rpm, -0.5, "-1 RPM", "-1 RPM"},
    {"rpm of 0", fmt::rpm, 0.0, "0 RPM", "0 RPM"},
    {"rpm of the largest double below 2^63", fmt::rpm, 9223372036854774784.0, "9,223,372,036,854,774,784 RPM",
     "9.223.372.036.854.774.784 RPM"},
    {"rpm of -2^63", fmt::rpm, -9223372036854775808.0, "-9,223,372,036,854,775,808 RPM",
     "-9.223.372.036.854.775.808 RPM"},
    {"rpm of 2^63 has no whole number", fmt::rpm, 9223372036854775808.0, "\u2014", "\u2014"},
    {"rpm of 1e300", fmt::rpm, 1e300, "\u2014", "\u2014"},
    {"temperature of 1e19", fmt::temperature, 1e19, "\u2014", "\u2014"},
    {"percentage of 1e300 overflows to infinity", fmt::percentage, 1e300, "\u2014", "\u2014"},
};

// Each row is checked in both locales, so grouping separators and suffixes are tested together for
// every formatter.
TEST(PresentationFormattersTest, FormatsNumbersInTheLocaleWithFixedSuffixes) {
    for (const auto& row : numberCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.format(row.value, english), QString::fromUtf8(row.inEnglish));
        EXPECT_EQ(row.format(row.value, german), QString::fromUtf8(row.inGerman));
    }
}

// Three formatters times four inputs make twelve pairs, each checked in both locales. An absent
// value and every non-finite value must all give the same dash.
TEST(PresentationFormattersTest, AbsentAndNonFiniteNumbersShowTheDash) {
    for (const Formatter format : {fmt::temperature, fmt::percentage, fmt::rpm}) {
        for (const std::optional<double> value : {std::optional<double>{}, std::optional{nan},
                                                  std::optional{infinity}, std::optional{-infinity}}) {
            EXPECT_EQ(format(value, english), dash);
            EXPECT_EQ(format(value, german), dash);
        }
    }
}

// `wholeNumber` returns an optional int64 that is empty whenever the rounded value is NaN,
// infinite or outside [-2^63, 2^63). Only exact .5 ties tell the two rules apart: 2.5 gives 2 or
// 3, and -2.5 gives -2 or -3.
TEST(PresentationFormattersTest, RoundingToWholeNumbersByEachTieRuleIsRangeChecked) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    constexpr auto int64Minimum = std::numeric_limits<std::int64_t>::min();
    struct Row {
        double value;
        std::optional<std::int64_t> toEven;
        std::optional<std::int64_t> awayFromZero;
    };
    // 0.49999999999999994 is the largest double below 0.5 and must still round to 0.
    // 4503599627370497 is 2^52 + 1, an odd integer that doubles store exactly, so it must pass
    // through unchanged. -2^63 is exactly int64's minimum, while the next double below it
    // (-9223372036854777856) has no int64.
    const Row rows[] = {
        {72.5, 72, 73},
        {73.5, 74, 74},
        {55.5, 56, 56},
        {92.4, 92, 92},
        {2.5, 2, 3},
        {-0.5, 0, -1},
        {-2.5, -2, -3},
        {-3.5, -4, -4},
        {0.49999999999999994, 0, 0},
        {4503599627370497.0, 4503599627370497, 4503599627370497},
        {-twoToThe63, int64Minimum, int64Minimum},
        {-9223372036854777856.0, std::nullopt, std::nullopt},
        {twoToThe63, std::nullopt, std::nullopt},
        {nan, std::nullopt, std::nullopt},
        {-infinity, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(wholeNumber(row.value, TieRounding::toEven), row.toEven);
        EXPECT_EQ(wholeNumber(row.value, TieRounding::awayFromZero), row.awayFromZero);
    }
}

// Checks the text of each enum case in order against `expected`, then checks that no two cases
// share a text. The size assert comes first so that `expected[i]` stays in range. It only returns
// from this helper, so the calling test goes on to its next list.
template <typename Enum, std::size_t N, typename Text>
void expectDistinctTexts(const std::array<Enum, N>& cases, Text text,
                         const std::vector<const char*>& expected) {
    ASSERT_EQ(cases.size(), expected.size());
    std::set<QString> seen;
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(text(cases[i]), QString::fromUtf8(expected[i]));
        seen.insert(text(cases[i]));
    }
    // A std::set drops duplicates, so a size of N means all N texts differ.
    EXPECT_EQ(seen.size(), N);
}

// Each enum's full case list is paired with its English texts in declaration order: six cooling
// profiles, five monitoring-only reasons, five thermal titles and three signature maturities.
TEST(PresentationFormattersTest, EveryCaseHasItsEnglishText) {
    expectDistinctTexts(allCoolingProfiles, fmt::coolingProfile,
                        {"Apple System", "System Max", "Calm", "Balanced", "Aggressive", "Custom"});
    expectDistinctTexts(allCasesIn(monitoringOnlyReasonCases), fmt::monitoringOnlyReason,
                        {"This Mac and macOS version are not supported for fan control yet.",
                         "Fan control is not enabled in this app build.",
                         "Fan control is disabled on preview versions of macOS.",
                         "Fan control is unavailable in a virtual machine.",
                         "The detected fan layout is not safe to control automatically."});
    expectDistinctTexts(allProductThermalStates, fmt::thermalTitle,
                        {"Stable", "Warm", "Hot", "Critical", "Unavailable"});
    expectDistinctTexts(allSignatureMaturities, fmt::signatureMaturity,
                        {"Learning", "Recurring", "Recognized"});
}

} // namespace
} // namespace orvella
