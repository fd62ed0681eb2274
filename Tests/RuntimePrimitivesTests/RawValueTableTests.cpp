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

static_assert(rawValueIn(shadeRawValues, Shade::pale) == "pale");
static_assert(caseWithRawValue(shadeRawValues, "deep") == Shade::deep);

TEST(RawValueTable, EachListedCaseRoundTripsThroughItsRawValue) {
    for (const auto& [shade, raw, code] : shadeRawValues) {
        EXPECT_EQ(rawValueIn(shadeRawValues, shade), raw);
        EXPECT_EQ(caseWithRawValue(shadeRawValues, raw), shade) << raw;
    }
}

TEST(RawValueTable, OnlyAnExactRawValueNamesACase) {
    for (const std::string_view raw : {"", "Pale", "PALE", "pale ", " pale", "pal", "paler", "unlisted"}) {
        EXPECT_FALSE(caseWithRawValue(shadeRawValues, raw).has_value()) << '"' << raw << '"';
    }
    EXPECT_FALSE(caseWithRawValue(shadeRawValues, std::string_view("pale\0", 5)).has_value());
}

TEST(RawValueTable, ACaseMissingFromTheTableHasAnEmptyRawValue) {
    EXPECT_TRUE(rawValueIn(shadeRawValues, Shade::unlisted).empty());
}

} // namespace
} // namespace orvella
