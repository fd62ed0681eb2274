/*
 * Checks tables that map enum cases to raw values in both directions. Each listed case must map to
 * its raw value and back, a raw-value look-up must match only exact text or numbers, and an
 * unlisted case must read as an empty raw value. The tables list their entries out of declaration
 * order, so any look-up that relied on position or underlying value would fail. An optional third
 * column of wire codes is covered too: only pinned nonzero codes name a case. Compile-time checks
 * reject a repeated case, raw value or code, or a code given for only some entries.
 */
#include <RuntimePrimitives/RawValueTable.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

enum class Shade { pale, deep, unlisted };

// Out of declaration order, so a look-up by underlying value would pick the wrong raw value.
constexpr EnumCaseTable<Shade, std::string_view, 2> shadeRawValues{{
    {Shade::deep, "deep"},
    {Shade::pale, "pale"},
}};

// These look-ups also run in static_assert, so they must be usable in constant expressions.
static_assert(rawValueIn(shadeRawValues, Shade::pale) == "pale");
static_assert(caseWithRawValue(shadeRawValues, "deep") == Shade::deep);

TEST(RawValueTable, EachListedCaseRoundTripsThroughItsRawValue) {
    // Each entry unpacks into three parts even though this table gives only two; the third is the
    // wire code, which is not pinned here.
    for (const auto& [shade, raw, code] : shadeRawValues) {
        EXPECT_EQ(rawValueIn(shadeRawValues, shade), raw);
        EXPECT_EQ(caseWithRawValue(shadeRawValues, raw), shade) << raw;
    }
}

TEST(RawValueTable, OnlyAnExactRawValueNamesACase) {
    // Changes of case, stray spaces, a shorter prefix, a longer word and the unlisted case's own
    // name all miss, so matching is exact and not folded or prefix-based.
    for (const std::string_view raw : {"", "Pale", "PALE", "pale ", " pale", "pal", "paler", "unlisted"}) {
        EXPECT_FALSE(caseWithRawValue(shadeRawValues, raw).has_value()) << '"' << raw << '"';
    }
    // Built with an explicit length of 5 so the view really ends in a NUL byte; the comparison
    // must cover the whole view and not stop at the NUL the way a C string would.
    EXPECT_FALSE(caseWithRawValue(shadeRawValues, std::string_view("pale\0", 5)).has_value());
}

TEST(RawValueTable, ACaseMissingFromTheTableHasAnEmptyRawValue) {
    // Shade::unlisted has no entry, so the look-up gives an empty view instead of failing.
    EXPECT_TRUE(rawValueIn(shadeRawValues, Shade::unlisted).empty());
}

enum class Signal : std::uint8_t { stop, go, wait };

// Declared stop, go, wait; listed out of that order with codes pinned apart from position.
constexpr EnumCaseTable<Signal, std::string_view, 3> signalCases{{
    {Signal::go, "go", 2},
    {Signal::stop, "stop", 1},
    {Signal::wait, "wait", 7},
}};
static_assert(listsEveryCaseOnce(signalCases));
// allCasesIn keeps table order (go, stop, wait), not declaration order.
static_assert(allCasesIn(signalCases) == std::array{Signal::go, Signal::stop, Signal::wait});
static_assert(wireCodeIn(signalCases, Signal::wait) == 7);
static_assert(caseWithWireCode(signalCases, 1) == Signal::stop);

// What the compile-time checks refuse.
constexpr EnumCaseTable<Signal, std::string_view, 2> caseTwice{
    {{Signal::go, "go", 1}, {Signal::go, "again", 2}}};
constexpr EnumCaseTable<Signal, std::string_view, 2> rawTwice{
    {{Signal::go, "go", 1}, {Signal::stop, "go", 2}}};
constexpr EnumCaseTable<Signal, std::string_view, 2> codeTwice{
    {{Signal::go, "go", 1}, {Signal::stop, "stop", 1}}};
constexpr EnumCaseTable<Signal, std::string_view, 2> codeMissing{
    {{Signal::go, "go", 1}, {Signal::stop, "stop"}}};
constexpr EnumCaseTable<Signal, std::string_view, 2> caseMissing{
    {{Signal::go, "go"}, {Signal::wait, "wait"}}};
// Each of these three tables repeats one column: a case, a raw value or a wire code.
static_assert(!listsNoCaseTwice(caseTwice) && !listsNoCaseTwice(rawTwice) && !listsNoCaseTwice(codeTwice));
// A table where one entry pins a code and another leaves it out is refused as well.
static_assert(!listsNoCaseTwice(codeMissing));
// Two distinct entries that leave out Signal::stop pass the duplicate check but fail the
// completeness check, so the two checks are not interchangeable.
static_assert(listsNoCaseTwice(caseMissing) && !listsEveryCaseOnce(caseMissing));

// Numeric raw values, as stored for lengths in seconds.
constexpr EnumCaseTable<Signal, std::uint16_t, 3> signalSeconds{{
    {Signal::stop, 300},
    {Signal::go, 0},
    {Signal::wait, 1800},
}};
static_assert(rawValueIn(signalSeconds, Signal::wait) == 1800);
// Zero is an ordinary numeric raw value here, unlike wire code 0 below.
static_assert(caseWithRawValue(signalSeconds, 0) == Signal::go);

TEST(RawValueTable, OnlyAPinnedNonzeroCodeNamesACase) {
    for (const auto& [signal, raw, code] : signalCases) {
        EXPECT_EQ(wireCodeIn(signalCases, signal), code) << raw;
        EXPECT_EQ(caseWithWireCode(signalCases, code), signal) << raw;
    }
    // 0 is refused, as are the gaps between the pinned codes 1, 2 and 7 and values above them.
    for (const std::uint8_t code : {0, 3, 4, 6, 8, 255}) {
        EXPECT_FALSE(caseWithWireCode(signalCases, code).has_value()) << int{code};
    }
    // A table without wire codes names no case by code, not even by 0.
    EXPECT_FALSE(caseWithWireCode(shadeRawValues, 0).has_value());
    // A case without a pinned code reads back as 0, yet 0 finds no case, so that default cannot
    // round-trip.
    EXPECT_EQ(wireCodeIn(shadeRawValues, Shade::pale), 0);
}

TEST(RawValueTable, NumericRawValuesMatchExactly) {
    EXPECT_EQ(caseWithRawValue(signalSeconds, 300), Signal::stop);
    // Values next to 300, a value that is not in the table, and the uint16_t maximum all miss.
    for (const std::uint16_t seconds : {1, 299, 301, 600, 65535}) {
        EXPECT_FALSE(caseWithRawValue(signalSeconds, seconds).has_value()) << seconds;
    }
}

} // namespace
} // namespace orvella
