/*
 * Tests for CoolingProfile raw values and built-in temperature bands, and for
 * CoolingProfilePreview. A preview clamps demand to the unit interval and keeps at most sixteen
 * reason codes of at most 120 characters each. Previews compare field by field, with canonical
 * string comparison. The coding tests check that profiles travel as raw values and bands as two
 * keys. They also check that decoding a preview applies the constructor's limits and treats a
 * missing simulationOnly as true.
 */
#include "CoolingCodingSupport.hpp"

#include <DomainModels/CoolingProfilePreview.hpp>
#include <Platform/Text/Text.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::cooling_profile_tests {
namespace {

using namespace cooling_testing;

TEST(CoolingProfileTest, RawValuesAreTheCaseNamesExactly) {
    const std::vector<std::string_view> expected{"appleSystem", "systemMaximum", "calm",
                                                 "balanced",    "aggressive",    "custom"};
    ASSERT_EQ(allCoolingProfiles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(allCoolingProfiles[i]), expected[i]);
        EXPECT_EQ(coolingProfileFromRawValue(expected[i]), allCoolingProfiles[i]);
    }
    // Raw values must match exactly, so a different case, underscores, an empty string or a
    // trailing space are all refused.
    for (const auto* wrong : {"Balanced", "system_maximum", "apple_system", "", "calm "}) {
        EXPECT_EQ(coolingProfileFromRawValue(wrong), std::nullopt) << wrong;
    }
    // smartCoolingProfiles puts systemMaximum last, after calm, balanced and aggressive, unlike
    // its position in allCoolingProfiles.
    EXPECT_EQ(smartCoolingProfiles, (std::array{CoolingProfile::calm, CoolingProfile::balanced,
                                                CoolingProfile::aggressive, CoolingProfile::systemMaximum}));
}

TEST(CoolingProfileTest, OnlyTheCurveProfilesHaveABand) {
    // Bands are lower then upper degrees Celsius, and only the three curve profiles have one.
    EXPECT_EQ(builtInTemperatureBand(CoolingProfile::calm), (CoolingTemperatureBand{78, 96}));
    EXPECT_EQ(builtInTemperatureBand(CoolingProfile::balanced), (CoolingTemperatureBand{72, 92}));
    EXPECT_EQ(builtInTemperatureBand(CoolingProfile::aggressive), (CoolingTemperatureBand{65, 86}));
    for (const auto profile :
         {CoolingProfile::appleSystem, CoolingProfile::systemMaximum, CoolingProfile::custom}) {
        EXPECT_EQ(builtInTemperatureBand(profile), std::nullopt) << rawValue(profile);
    }
}

struct DemandCase {
    double given;
    double held;
};

TEST(CoolingProfilePreviewTest, LimitsDemandToUnitIntervalAndNonFiniteToZero) {
    // Non-finite input, even positive infinity, maps to 0 rather than being clamped to an end.
    // -0.0 must come back as positive zero, as the signbit check requires.
    const DemandCase cases[] = {{1.5, 1},       {-0.2, 0},    {-0.0, 0}, {nan, 0}, {infinity, 0},
                                {-infinity, 0}, {0.35, 0.35}, {1, 1},    {0, 0}};
    for (const auto& c : cases) {
        const CoolingProfilePreview preview(CoolingProfile::calm, c.given, {}, false);
        EXPECT_EQ(preview.normalizedDemand(), c.held) << c.given;
        EXPECT_FALSE(std::signbit(preview.normalizedDemand())) << c.given;
    }
}

TEST(CoolingProfilePreviewTest, CutsCodesByCharactersAndKeepsTheFirstSixteen) {
    std::vector<std::string> twenty;
    // Codes are numbered 0 to 19; the first sixteen are kept in order, so the last is code_15.
    for (int i = 0; i < 20; ++i) {
        twenty.push_back("code_" + std::to_string(i));
    }
    const CoolingProfilePreview many(CoolingProfile::balanced, 0.5, twenty, true);
    ASSERT_EQ(many.reasonCodes().size(), 16u);
    EXPECT_EQ(many.reasonCodes().front(), "code_0");
    EXPECT_EQ(many.reasonCodes().back(), "code_15");

    // A family emoji is one character of several scalars joined by zero-width joiners.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // Length is counted in characters, not bytes: 121 letters and 130 family emoji are both cut to
    // 120 characters. An empty code is kept, and a code of exactly 120 is left as it is.
    const CoolingProfilePreview cut(CoolingProfile::balanced, 0.5,
                                    {repeated("a", 121), repeated(family, 130), "", repeated("b", 120)},
                                    true);
    EXPECT_EQ(cut.reasonCodes()[0], repeated("a", 120));
    EXPECT_EQ(cut.reasonCodes()[1], repeated(family, 120));
    EXPECT_EQ(cut.reasonCodes()[2], "");
    EXPECT_EQ(cut.reasonCodes()[3], repeated("b", 120));
    EXPECT_EQ(cut.id(), CoolingProfile::balanced);
}

TEST(CoolingProfilePreviewTest, ComparesFieldByFieldWithCanonicalStrings) {
    const CoolingProfilePreview base(CoolingProfile::calm, 0.5, {"caf\u00e9"}, true);
    EXPECT_EQ(base, CoolingProfilePreview(CoolingProfile::calm, 0.5, {"cafe\u0301"}, true));
    // Demand 7 is clamped to 1 before comparing, so it equals a preview built with 1.
    EXPECT_EQ(CoolingProfilePreview(CoolingProfile::calm, 7, {}, true),
              CoolingProfilePreview(CoolingProfile::calm, 1, {}, true));
    EXPECT_NE(base, CoolingProfilePreview(CoolingProfile::balanced, 0.5, {"caf\u00e9"}, true));
    EXPECT_NE(base, CoolingProfilePreview(CoolingProfile::calm, 0.25, {"caf\u00e9"}, true));
    EXPECT_NE(base, CoolingProfilePreview(CoolingProfile::calm, 0.5, {"caf\u00e9", "x"}, true));
    EXPECT_NE(base, CoolingProfilePreview(CoolingProfile::calm, 0.5, {"caf\u00e9"}, false));
}

class CoolingProfileCodingTest : public testing::TestWithParam<Format> {};

TEST_P(CoolingProfileCodingTest, ProfilesAndBandsTravelByRawValueAndKeys) {
    for (const auto profile : allCoolingProfiles) {
        EXPECT_EQ(treeOf(profile), CodingValue(rawValue(profile)));
        EXPECT_EQ(roundTrip(profile, GetParam()), profile);
    }
    EXPECT_EQ(decodingFailure<CoolingProfile>(CodingValue("Balanced"), GetParam()),
              DecodingError::Kind::dataCorrupted);
    // An integer where a string raw value is expected gives typeMismatch, while an unknown string
    // gives dataCorrupted.
    EXPECT_EQ(decodingFailure<CoolingProfile>(CodingValue(std::int64_t{2}), GetParam()),
              DecodingError::Kind::typeMismatch);

    // A fractional lower bound checks that band values are not rounded when they are coded.
    const CoolingTemperatureBand band{72.5, 92};
    EXPECT_EQ(keysOf(treeOf(band)), (std::vector<std::string>{"lowerCelsius", "upperCelsius"}));
    EXPECT_EQ(roundTrip(band, GetParam()), band);
    auto missing = treeOf(band);
    removeKey(missing, "upperCelsius");
    EXPECT_EQ(decodingFailure<CoolingTemperatureBand>(missing, GetParam()), DecodingError::Kind::keyNotFound);
}

TEST_P(CoolingProfileCodingTest, PreviewDecodingDefaultsAndNormalises) {
    const CoolingProfilePreview preview(CoolingProfile::aggressive, 0.25, {"a", "b"}, false);
    const auto tree = treeOf(preview);
    EXPECT_EQ(keysOf(tree),
              (std::vector<std::string>{"profile", "normalizedDemand", "reasonCodes", "simulationOnly"}));
    EXPECT_EQ(roundTrip(preview, GetParam()), preview);

    auto withoutFlag = tree;
    // A missing simulationOnly decodes as true, even though the encoded preview had false.
    removeKey(withoutFlag, "simulationOnly");
    EXPECT_TRUE(decodeTree<CoolingProfilePreview>(withoutFlag, GetParam()).simulationOnly());

    auto outOfRange = tree;
    // Integer 3 is read as demand and clamped to 1.0, and twenty codes of 130 characters are cut
    // to sixteen of 120. Re-encoding then writes the clamped double, not the original integer.
    setKey(outOfRange, "normalizedDemand", CodingValue(std::int64_t{3}));
    CodingValue::Array twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.emplace_back(std::string(130, 'x'));
    }
    setKey(outOfRange, "reasonCodes", CodingValue(std::move(twenty)));
    const auto limited = decodeTree<CoolingProfilePreview>(outOfRange, GetParam());
    EXPECT_EQ(limited.normalizedDemand(), 1.0);
    EXPECT_EQ(limited.reasonCodes(), std::vector<std::string>(16, std::string(120, 'x')));
    auto reencoded = treeOf(limited);
    EXPECT_EQ(member(reencoded, "normalizedDemand"), CodingValue(1.0));

    // The other three keys are each required.
    for (const auto* key : {"profile", "normalizedDemand", "reasonCodes"}) {
        auto missing = tree;
        removeKey(missing, key);
        EXPECT_EQ(decodingFailure<CoolingProfilePreview>(missing, GetParam()),
                  DecodingError::Kind::keyNotFound)
            << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CoolingProfileCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

} // namespace
} // namespace orvella::cooling_profile_tests
