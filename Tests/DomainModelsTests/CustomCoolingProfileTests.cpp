/*
 * Tests for CustomCurve and CustomCoolingProfile. A curve is validated from its points by a series
 * of checks whose order decides which error is reported. Once valid, it interpolates demand
 * linearly between points and holds it flat beyond its ends. A profile is seeded from a built-in
 * template's band or from a fixed starter curve, and it is validated for name and version. The
 * coding tests cover the five encoded keys and the upgrade of version-one documents. They also
 * check that decoding runs the same validation in the same order and that malformed documents fail
 * as DecodingError kinds instead.
 */
#include "CoolingCodingSupport.hpp"

#include <DomainModels/CustomCoolingProfile.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::custom_cooling_profile_tests {
namespace {

using namespace cooling_testing;

using Points = std::vector<CustomCurvePoint>;

// Returns the validation error for the points, or nullopt when they are valid. A valid curve must
// keep the points exactly as given, with no sorting or rounding.
std::optional<CustomCurveValidationError> curveError(const Points& points) {
    try {
        const auto curve = CustomCurve::validating(points);
        EXPECT_EQ(curve.points(), points);
        return std::nullopt;
    } catch (const CustomCurveValidationException& failure) {
        return failure.error();
    }
}

struct CurveCase {
    const char* name;
    Points points;
    std::optional<CustomCurveValidationError> error;
};

TEST(CustomCurveTest, ValidatesInTheGivenOrderOfChecks) {
    using E = CustomCurveValidationError;
    // Nine points from 40 to 48 degrees, with demand rising by 0.1 each. They are valid in every
    // way except their count, so dropping one gives a valid eight-point curve.
    Points nine;
    for (int i = 0; i < 9; ++i) {
        nine.push_back({40.0 + i, 0.1 * i});
    }
    // The cases fix the order of checks. Count comes first, so even an empty list is tooFewPoints.
    // Next, every point's finiteness and range are checked: 30 to 110 degrees and demand 0 to 1,
    // both ends inclusive. An infinite temperature is reported as nonFiniteValue, not as out of
    // range. Consecutive pairs come last, so a NaN or out-of-range point late in the list beats a
    // bad pair before it. Among pairs the first bad one decides: in 40/0.2, 50/0.1, 45/0.3 the
    // first pair falls, giving decreasingDemand. Flat demand is allowed, but equal temperatures
    // are not.
    const CurveCase cases[] = {
        {"no points", {}, E::tooFewPoints},
        {"one point", {{50, 0.5}}, E::tooFewPoints},
        {"nine points", nine, E::tooManyPoints},
        {"eight points", Points(nine.begin(), nine.end() - 1), std::nullopt},
        {"whole range", {{30, 0}, {110, 1}}, std::nullopt},
        {"below range", {{29.9, 0}, {60, 1}}, E::temperatureOutOfRange},
        {"above range", {{50, 0}, {110.1, 1}}, E::temperatureOutOfRange},
        {"demand above one", {{50, 0}, {60, 1.0000001}}, E::demandOutOfRange},
        {"negative demand", {{50, -0.01}, {60, 1}}, E::demandOutOfRange},
        {"NaN demand after a bad pair", {{60, 0.5}, {50, 0.4}, {70, nan}}, E::nonFiniteValue},
        {"infinite temperature", {{50, 0}, {infinity, 1}}, E::nonFiniteValue},
        {"range error at the end wins over order",
         {{60, 0.5}, {50, 0.4}, {120, 1}},
         E::temperatureOutOfRange},
        {"equal temperatures", {{50, 0.5}, {50, 0.6}}, E::nonIncreasingTemperature},
        {"falling demand", {{50, 0.6}, {60, 0.5}}, E::decreasingDemand},
        {"flat demand", {{50, 0.5}, {60, 0.5}}, std::nullopt},
        {"earlier pair decides", {{40, 0.2}, {50, 0.1}, {45, 0.3}}, E::decreasingDemand},
        {"unsorted kept as error", {{40, 0.1}, {50, 0.2}, {45, 0.3}}, E::nonIncreasingTemperature},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(curveError(c.points), c.error) << c.name;
    }
}

TEST(CustomCurveTest, InterpolatesLinearlyAndIsFlatOutsideItsEnds) {
    // The balanced band of 72 to 92 degrees seeds points at 72, 78.67, 85.33 and 92, with demand
    // 0, 1/3, 2/3 and 1.
    const auto curve = CustomCoolingProfile::seeded(CoolingProfile::balanced, uuidEndingIn(1), "B",
                                                    CustomCoolingAssistance::curveOnly)
                           .curve();
    // Below the first point demand holds at 0, and above the last it holds at 1.
    EXPECT_EQ(curve.validatedDemand(70), 0.0);
    EXPECT_EQ(curve.validatedDemand(72), 0.0);
    EXPECT_EQ(curve.validatedDemand(92), 1.0);
    EXPECT_EQ(curve.validatedDemand(100), 1.0);
    const auto& p = curve.points();
    // The start plus a fraction of the segment times the rise, dividing first. For example, 75.5
    // is (75.5 - 72) / 6.667 = 0.525 of the first segment, so demand is about 0.525 × 1/3 = 0.175,
    // inside (0, 1/3).
    const double expected = p[0].normalizedDemand + ((75.5 - p[0].temperatureCelsius) /
                                                     (p[1].temperatureCelsius - p[0].temperatureCelsius)) *
                                                        (p[1].normalizedDemand - p[0].normalizedDemand);
    EXPECT_EQ(curve.validatedDemand(75.5), expected);
    EXPECT_GT(expected, 0.0);
    EXPECT_LT(expected, 1.0 / 3.0);
    // Results pinned to the bit: another order of the same arithmetic (product before quotient, or a
    // weighted mean of the two ends) rounds differently at some of these temperatures.
    const std::pair<double, double> pinned[] = {{73, 0.049999999999999961},
                                                {80, 0.3999999999999998},
                                                {81.3, 0.46499999999999975},
                                                {86.1, 0.70499999999999985},
                                                {90.25, 0.91250000000000009}};
    for (const auto& [temperature, demand] : pinned) {
        EXPECT_EQ(curve.validatedDemand(temperature), demand) << temperature;
    }
    // At an interior point the segment ending there applies, with a quotient of exactly one.
    EXPECT_EQ(curve.validatedDemand(p[2].temperatureCelsius), 2.0 / 3.0);
    // A non-finite temperature has no validated demand, and demand() then gives 1.0. For finite
    // input, demand() agrees with validatedDemand.
    EXPECT_EQ(curve.validatedDemand(nan), std::nullopt);
    EXPECT_EQ(curve.validatedDemand(infinity), std::nullopt);
    EXPECT_EQ(curve.demand(nan), 1.0);
    EXPECT_EQ(curve.demand(-infinity), 1.0);
    EXPECT_EQ(curve.demand(82), *curve.validatedDemand(82));

    // A flat segment followed by a rise. 45 stays at 0.2, and 55 is halfway from 0.2 to 0.8,
    // giving 0.5. That is compared within a tolerance because it is not pinned to the bit.
    const auto steps = CustomCurve::validating({{40, 0.2}, {50, 0.2}, {60, 0.8}});
    EXPECT_EQ(steps.validatedDemand(45), 0.2);
    EXPECT_DOUBLE_EQ(*steps.validatedDemand(55), 0.5);
}

TEST(CustomCoolingProfileTest, SeedsFourPointsFromTheTemplateBand) {
    struct Seed {
        CoolingProfile profile;
        Points points;
    };
    // The thirds are written as literal doubles, so the seeded points must match them exactly.
    const double third = 0.3333333333333333;
    const double twoThirds = 0.6666666666666666;
    // Each template band is split into three equal steps with demand 0, 1/3, 2/3 and 1. For
    // example, calm's 78 to 96 steps by 6, giving 84 and 90.
    const Seed seeds[] = {
        {CoolingProfile::calm, {{78, 0}, {84, third}, {90, twoThirds}, {96, 1}}},
        {CoolingProfile::balanced,
         {{72, 0}, {78.66666666666667, third}, {85.33333333333333, twoThirds}, {92, 1}}},
        {CoolingProfile::aggressive, {{65, 0}, {72, third}, {79, twoThirds}, {86, 1}}},
    };
    for (const auto& seed : seeds) {
        // The name is given with spaces around it and stored trimmed. Seeded profiles get version
        // 2 and the given assistance.
        const auto profile = CustomCoolingProfile::seeded(seed.profile, uuidEndingIn(2), "  Quiet  ",
                                                          CustomCoolingAssistance::curveOnly);
        EXPECT_EQ(profile.curve().points(), seed.points) << rawValue(seed.profile);
        EXPECT_EQ(profile.name(), "Quiet");
        EXPECT_EQ(profile.version(), 2);
        EXPECT_EQ(profile.assistance(), CustomCoolingAssistance::curveOnly);
    }
    // Templates without a band cannot seed a profile. The name here is empty, yet the error is
    // unsupportedTemplate, so the template is checked before the name rule.
    for (const auto profile :
         {CoolingProfile::systemMaximum, CoolingProfile::appleSystem, CoolingProfile::custom}) {
        try {
            (void)CustomCoolingProfile::seeded(profile, uuidEndingIn(2), "",
                                               CustomCoolingAssistance::curveOnly);
            ADD_FAILURE() << rawValue(profile);
        } catch (const CustomCoolingProfileValidationException& failure) {
            EXPECT_EQ(failure.error(), CustomCoolingProfileValidationError::unsupportedTemplate);
        }
    }

    // The starter uses no template: it has four fixed points and prediction-assisted assistance.
    const auto starter = CustomCoolingProfile::starter(uuidEndingIn(3), "Mine");
    EXPECT_EQ(starter.curve().points(), (Points{{55, 0}, {70, 0.25}, {82, 0.65}, {92, 1.0}}));
    EXPECT_EQ(starter.assistance(), CustomCoolingAssistance::predictionAssisted);
}

struct NameCase {
    const char* label;
    std::string name;
    std::uint16_t version;
    std::optional<CustomCoolingProfileValidationError> error;
    std::string stored;
};

TEST(CustomCoolingProfileTest, AppliesTheNameRuleBeforeTheVersion) {
    using E = CustomCoolingProfileValidationError;
    const std::string emoji = "\U0001F469\U0001F3FD\u200D\U0001F4BB"; // one character, four scalars
    // Whitespace, including newline, tab and the line separator U+2028, is trimmed only from the
    // ends. The limit is 48 characters, counted as characters, so 48 multi-scalar emoji pass.
    // Direct validation refuses version 1, and with both a blank name and version 1 the name error
    // is the one reported.
    const NameCase cases[] = {
        {"blank", " \n\t\u2028 ", 2, E::emptyName, ""},
        {"48 with spaces around", "  " + repeated("x", 48) + "\n ", 2, std::nullopt, repeated("x", 48)},
        {"49", repeated("x", 49), 2, E::nameTooLong, ""},
        {"48 emoji", repeated(emoji, 48), 2, std::nullopt, repeated(emoji, 48)},
        {"inner spaces kept", " a  b ", 2, std::nullopt, "a  b"},
        {"old version", "Fine", 1, E::unsupportedVersion, ""},
        {"name error wins", "", 1, E::emptyName, ""},
    };
    const auto curve = CustomCurve::validating({{40, 0}, {80, 1}});
    // On success only the stored name is compared, and a case that expects an error fails at the
    // check of c.error. On failure the thrown error is compared instead.
    for (const auto& c : cases) {
        try {
            const auto profile = CustomCoolingProfile::validating(uuidEndingIn(4), c.version, c.name,
                                                                  CustomCoolingAssistance::curveOnly, curve);
            EXPECT_EQ(c.error, std::nullopt) << c.label;
            EXPECT_EQ(profile.name(), c.stored) << c.label;
        } catch (const CustomCoolingProfileValidationException& failure) {
            EXPECT_EQ(failure.error(), c.error) << c.label;
        }
    }
}

TEST(CustomCoolingProfileTest, ComparesEveryFieldWithCanonicalNames) {
    const auto curve = CustomCurve::validating({{40, 0}, {80, 1}});
    // Id 0 maps to uuidEndingIn(9), so the base profile's id differs from the id of the case built
    // with 1.
    const auto make = [&](std::uint8_t id, std::string_view name, CustomCoolingAssistance assistance,
                          const CustomCurve& c) {
        return CustomCoolingProfile::validating(id == 0 ? uuidEndingIn(9) : uuidEndingIn(id), 2, name,
                                                assistance, c);
    };
    // Names compare in canonical form, and id, name, assistance and curve each make a difference
    // on their own.
    const auto base = make(0, "Caf\u00e9", CustomCoolingAssistance::curveOnly, curve);
    EXPECT_EQ(base, make(0, "Cafe\u0301", CustomCoolingAssistance::curveOnly, curve));
    EXPECT_NE(base, make(1, "Caf\u00e9", CustomCoolingAssistance::curveOnly, curve));
    EXPECT_NE(base, make(0, "Cafe", CustomCoolingAssistance::curveOnly, curve));
    EXPECT_NE(base, make(0, "Caf\u00e9", CustomCoolingAssistance::predictionAssisted, curve));
    EXPECT_NE(base, make(0, "Caf\u00e9", CustomCoolingAssistance::curveOnly,
                         CustomCurve::validating({{40, 0}, {80, 0.9}})));
}

TEST(CustomCoolingAssistanceTest, RawValuesAreTheCaseNames) {
    EXPECT_EQ(rawValue(CustomCoolingAssistance::curveOnly), "curveOnly");
    EXPECT_EQ(rawValue(CustomCoolingAssistance::predictionAssisted), "predictionAssisted");
    EXPECT_EQ(customCoolingAssistanceFromRawValue("predictionAssisted"),
              CustomCoolingAssistance::predictionAssisted);
    EXPECT_EQ(customCoolingAssistanceFromRawValue("CurveOnly"), std::nullopt);
    EXPECT_EQ(allCustomCoolingAssistances.front(), CustomCoolingAssistance::curveOnly);
}

// The fixture holds one seeded balanced profile. Its helpers edit that profile's encoded tree and
// capture the error of one chosen validation exception type.
class CustomCoolingProfileCodingTest : public testing::TestWithParam<Format> {
protected:
    const CustomCoolingProfile profile = CustomCoolingProfile::seeded(
        CoolingProfile::balanced, uuidEndingIn(0xAB), "Desk", CustomCoolingAssistance::curveOnly);

    // The profile's document, changed by one edit.
    template <class Edit> CodingValue edited(Edit edit) const {
        // Encodes a fresh tree on each call, so that edits never carry over between cases.
        auto tree = treeOf(profile);
        edit(tree);
        return tree;
    }

    // The validation error that decoding raises, or nothing.
    template <class Exception>
    std::optional<decltype(std::declval<Exception>().error())>
    validationFailure(const CodingValue& tree) const {
        // Only Exception is caught. A DecodingError or any other exception propagates and fails
        // the test.
        try {
            (void)decodeTree<CustomCoolingProfile>(tree, GetParam());
        } catch (const Exception& failure) {
            return failure.error();
        }
        return std::nullopt;
    }
};

TEST_P(CustomCoolingProfileCodingTest, RoundTripsWithItsFiveKeys) {
    const auto tree = treeOf(profile);
    // The five keys must appear in this order.
    EXPECT_EQ(keysOf(tree), (std::vector<std::string>{"id", "version", "name", "assistance", "curve"}));
    EXPECT_EQ(roundTrip(profile, GetParam()), profile);
    const auto starter = CustomCoolingProfile::starter(uuidEndingIn(1), "Starter");
    EXPECT_EQ(roundTrip(starter, GetParam()), starter);
}

TEST_P(CustomCoolingProfileCodingTest, UpgradesVersionOneAndDefaultsTheAssistance) {
    // A version-one document decodes as version 2, a missing assistance defaults to
    // predictionAssisted, and the name is trimmed. Re-encoding writes the upgraded values.
    const auto decoded =
        decodeTree<CustomCoolingProfile>(edited([](CodingValue& tree) {
                                             setKey(tree, "version", CodingValue(std::int64_t{1}));
                                             removeKey(tree, "assistance");
                                             setKey(tree, "name", CodingValue("  Desk  "));
                                         }),
                                         GetParam());
    EXPECT_EQ(decoded.version(), 2);
    EXPECT_EQ(decoded.assistance(), CustomCoolingAssistance::predictionAssisted);
    EXPECT_EQ(decoded.name(), "Desk");
    auto reencoded = treeOf(decoded);
    EXPECT_EQ(member(reencoded, "version"), CodingValue(std::int64_t{2}));
    EXPECT_EQ(member(reencoded, "assistance"), CodingValue("predictionAssisted"));
}

TEST_P(CustomCoolingProfileCodingTest, RefusesWhatValidationRefusesInStepOrder) {
    using P = CustomCoolingProfileValidationError;
    using C = CustomCurveValidationError;
    // The seeded demands 0, 1/3, 2/3 and 1 become 0.5, 0.0, -0.0 and 1, so the first pair falls
    // and gives decreasingDemand. The -0.0 after 0.0 is in range and equal to it rather than
    // falling.
    auto fallingCurve = [](CodingValue& tree) {
        auto& points = member(member(tree, "curve"), "points").array();
        setKey(points[1], "normalizedDemand", CodingValue(0.0));
        setKey(points[2], "normalizedDemand", CodingValue(-0.0));
        setKey(points[0], "normalizedDemand", CodingValue(0.5));
    };
    // Versions 0 and 3 are refused before the curve is checked, since the falling curve would
    // otherwise report decreasingDemand.
    for (const std::int64_t version : {0, 3}) {
        EXPECT_EQ(validationFailure<CustomCoolingProfileValidationException>(edited([&](CodingValue& tree) {
                      setKey(tree, "version", CodingValue(version));
                      fallingCurve(tree);
                  })),
                  P::unsupportedVersion)
            << version;
    }
    EXPECT_EQ(validationFailure<CustomCurveValidationException>(edited(fallingCurve)), C::decreasingDemand);
    // The curve is checked before the name rule.
    EXPECT_EQ(validationFailure<CustomCurveValidationException>(edited([&](CodingValue& tree) {
                  setKey(tree, "name", CodingValue(" "));
                  fallingCurve(tree);
              })),
              C::decreasingDemand);
    // Decoding trims the name as well, so a name of only whitespace is empty.
    EXPECT_EQ(validationFailure<CustomCoolingProfileValidationException>(
                  edited([](CodingValue& tree) { setKey(tree, "name", CodingValue("\n\t ")); })),
              P::emptyName);
    EXPECT_EQ(validationFailure<CustomCoolingProfileValidationException>(
                  edited([](CodingValue& tree) { setKey(tree, "name", CodingValue(std::string(49, 'n'))); })),
              P::nameTooLong);
    // A single point left in the document fails during decoding as a curve validation exception,
    // not as a DecodingError.
    EXPECT_EQ(validationFailure<CustomCurveValidationException>(edited(
                  [](CodingValue& tree) { member(member(tree, "curve"), "points").array().resize(1); })),
              C::tooFewPoints);
}

TEST_P(CustomCoolingProfileCodingTest, MalformedDocumentsFailAsDecodingErrors) {
    using K = DecodingError::Kind;
    // A version outside uint16 (70000), a negative version or a fractional one is malformed data
    // (dataCorrupted), unlike the well-formed but refused versions above. A missing required key,
    // even one nested in a point, gives keyNotFound. An id that is not a UUID string or an unknown
    // assistance gives dataCorrupted.
    const FailingEdit cases[] = {
        {"version too wide", [](CodingValue& t) { setKey(t, "version", CodingValue(std::int64_t{70000})); },
         K::dataCorrupted},
        {"negative version", [](CodingValue& t) { setKey(t, "version", CodingValue(std::int64_t{-1})); },
         K::dataCorrupted},
        {"fractional version", [](CodingValue& t) { setKey(t, "version", CodingValue(1.5)); },
         K::dataCorrupted},
        {"no version", [](CodingValue& t) { removeKey(t, "version"); }, K::keyNotFound},
        {"no id", [](CodingValue& t) { removeKey(t, "id"); }, K::keyNotFound},
        {"bad id", [](CodingValue& t) { setKey(t, "id", CodingValue("not-a-uuid")); }, K::dataCorrupted},
        {"no name", [](CodingValue& t) { removeKey(t, "name"); }, K::keyNotFound},
        {"unknown assistance", [](CodingValue& t) { setKey(t, "assistance", CodingValue("always")); },
         K::dataCorrupted},
        {"no curve", [](CodingValue& t) { removeKey(t, "curve"); }, K::keyNotFound},
        {"point without demand",
         [](CodingValue& t) {
             removeKey(member(member(t, "curve"), "points").array()[0], "normalizedDemand");
         },
         K::keyNotFound},
    };
    // Each case edits a fresh tree of the fixture's profile.
    for (const auto& c : cases) {
        EXPECT_EQ(decodingFailure<CustomCoolingProfile>(edited(c.edit), GetParam()), c.kind) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CustomCoolingProfileCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

} // namespace
} // namespace orvella::custom_cooling_profile_tests
