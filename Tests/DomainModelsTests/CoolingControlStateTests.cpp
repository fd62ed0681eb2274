/*
 * Tests the cooling control state record: the raw values of its enumerations, the limits its
 * constructor applies, and its coding in JSON and property lists. Construction clamps
 * evaluatedDemand to 0...1 and drops non-finite demands. It keeps at most 16 reason codes and 16
 * blockers, cuts codes to 120 characters and blocker details to 240, and caps Cool Now's remaining
 * seconds at the chosen duration. The coding tests encode a fully populated state to a tree,
 * change it with the support helpers, and decode it again, so the same limits apply to decoded
 * data and each failing edit maps to one DecodingError kind.
 */
#include "CoolingCodingSupport.hpp"

#include <DomainModels/CoolingControlState.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::cooling_control_state_tests {
namespace {

using namespace cooling_testing;

// Fixes every required field so that only the demand, codes and blockers vary. coolNow and
// lastControlFailure stay absent.
CoolingControlState stateWith(std::optional<double> demand, std::vector<std::string> codes = {},
                              std::vector<CoolingControlBlocker> blockers = {}) {
    return CoolingControlState{
        CoolingControlState::Fields{.preferenceRevision = 7,
                                    .requestedProfile = CoolingProfile::balanced,
                                    .effectiveProfile = CoolingProfile::appleSystem,
                                    .phase = CoolingControlPhase::active,
                                    .helperStatus = HelperProvisioningStatus::authenticated,
                                    .evaluatedDemand = demand,
                                    .reasonCodes = std::move(codes),
                                    .blockers = std::move(blockers)}};
}

// Failure codes use snake_case raw values, unlike the camelCase phases, statuses and blocker
// codes. Every case maps back to itself, and mis-cased or camelCase strings give nothing.
TEST(CoolingControlEnumerationsTest, RawValuesFollowTheDeclaredOrder) {
    EXPECT_EQ(rawValue(allCoolingControlPhases.front()), "appleOwned");
    EXPECT_EQ(rawValue(allCoolingControlPhases.back()), "maintenance");
    EXPECT_EQ(rawValue(CoolingControlPhase::awaitingHelperAuthentication), "awaitingHelperAuthentication");
    EXPECT_EQ(rawValue(allHelperProvisioningStatuses[5]), "enabledAwaitingAuthentication");
    EXPECT_EQ(rawValue(allHelperProvisioningStatuses.back()), "faulted");
    EXPECT_EQ(rawValue(allCoolingControlBlockerCodes[2]), "previewOS");
    EXPECT_EQ(rawValue(allCoolingControlBlockerCodes.back()), "internalFailure");
    const std::vector<std::string_view> failures{"manual_mode_not_confirmed",
                                                 "target_readback_mismatch",
                                                 "tachometer_response_not_observed",
                                                 "io_failure",
                                                 "unknown",
                                                 "hardware_profile_mismatch",
                                                 "ownership_state_contradictory",
                                                 "ownership_lost",
                                                 "restoration_not_confirmed"};
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(rawValue(allCoolingControlFailureCodes[i]), failures[i]);
        EXPECT_EQ(coolingControlFailureCodeFromRawValue(failures[i]), allCoolingControlFailureCodes[i]);
    }
    for (const auto phase : allCoolingControlPhases) {
        EXPECT_EQ(coolingControlPhaseFromRawValue(rawValue(phase)), phase);
    }
    for (const auto status : allHelperProvisioningStatuses) {
        EXPECT_EQ(helperProvisioningStatusFromRawValue(rawValue(status)), status);
    }
    for (const auto code : allCoolingControlBlockerCodes) {
        EXPECT_EQ(coolingControlBlockerCodeFromRawValue(rawValue(code)), code);
    }
    EXPECT_EQ(coolingControlPhaseFromRawValue("Active"), std::nullopt);
    EXPECT_EQ(coolingControlFailureCodeFromRawValue("ioFailure"), std::nullopt);
}

// Demand is clamped into 0...1 and non-finite values become absent. For example, 1.7 is held as
// 1.0, -0.2 as 0.0, and NaN or either infinity as nothing.
TEST(CoolingControlStateTest, LimitsTheDemandAndDropsNonFiniteOnes) {
    struct Case {
        std::optional<double> given;
        std::optional<double> held;
    };
    const Case cases[] = {{1.7, 1.0},
                          {-0.2, 0.0},
                          {-0.0, 0.0},
                          {infinity, std::nullopt},
                          {-infinity, std::nullopt},
                          {nan, std::nullopt},
                          {0.35, 0.35},
                          {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        const auto state = stateWith(c.given);
        // value_or(-99) only labels the absent case in the failure message.
        EXPECT_EQ(state.evaluatedDemand(), c.held) << c.given.value_or(-99);
        // -0.0 must be stored as +0.0. EXPECT_EQ treats the two zeros as equal, so the sign bit is
        // checked on its own.
        if (state.evaluatedDemand()) {
            EXPECT_FALSE(std::signbit(*state.evaluatedDemand()));
        }
    }
    // The clamp is applied at construction, so states built from 1.7 and from 1.0 compare equal.
    EXPECT_EQ(stateWith(1.7), stateWith(1.0));
    EXPECT_EQ(stateWith(nan), stateWith(std::nullopt));
    EXPECT_NE(stateWith(0.5), stateWith(std::nullopt));
}

TEST(CoolingControlStateTest, LimitsCodesAndBlockersButKeepsEmptiesAndDuplicates) {
    std::vector<std::string> codes;
    std::vector<CoolingControlBlocker> blockers;
    // Seventeen of each is one past the limit of 16. i % 16 makes blocker 16 repeat the first
    // blocker code, and it needs at least 16 blocker codes to exist.
    for (int i = 0; i < 17; ++i) {
        codes.push_back("code_" + std::to_string(i));
        blockers.emplace_back(allCoolingControlBlockerCodes[static_cast<std::size_t>(i % 16)], std::nullopt);
    }
    const auto many = stateWith(std::nullopt, codes, blockers);
    // When there are too many, the first 16 are kept in order and the seventeenth is dropped.
    EXPECT_EQ(many.reasonCodes(), std::vector<std::string>(codes.begin(), codes.begin() + 16));
    EXPECT_EQ(many.blockers(), std::vector<CoolingControlBlocker>(blockers.begin(), blockers.begin() + 16));

    codes.pop_back();
    blockers.pop_back();
    const auto sixteen = stateWith(std::nullopt, codes, blockers);
    EXPECT_EQ(sixteen.reasonCodes().size(), 16u);
    EXPECT_EQ(sixteen.blockers().size(), 16u);

    // "é" is two bytes in UTF-8, so 130 copies take 260 bytes. The cut keeps 120 copies (240
    // bytes), which shows the limit counts characters rather than bytes. Empty codes and duplicate
    // codes are kept.
    const std::string twoBytes = "\u00e9";
    const auto cut = stateWith(std::nullopt, {repeated("r", 121), repeated(twoBytes, 130), "", "dup", "dup"});
    EXPECT_EQ(cut.reasonCodes(),
              (std::vector<std::string>{repeated("r", 120), repeated(twoBytes, 120), "", "dup", "dup"}));
}

TEST(CoolingControlBlockerTest, CutsADetailByCharactersAndKeepsAnEmptyOne) {
    // A detail keeps 240 characters: 241 ASCII "d"s lose one, and 250 two-byte "ü"s lose ten.
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, repeated("d", 241)).detail(),
              repeated("d", 240));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, repeated("\u00fc", 250)).detail(),
              repeated("\u00fc", 240));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, "").detail(),
              std::optional<std::string>(""));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, std::nullopt).detail(),
              std::nullopt);
    // An empty detail and an absent one stay distinct.
    EXPECT_NE(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, ""),
              CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, std::nullopt));
    // The decomposed spelling (e followed by a combining acute accent) and the precomposed one
    // compare equal.
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::previewOS, "Re\u0301sume\u0301"),
              CoolingControlBlocker(CoolingControlBlockerCode::previewOS, "R\u00e9sum\u00e9"));
}

TEST(CoolNowStatusTest, CapsTheRemainingSecondsAtTheDuration) {
    // Remaining seconds are capped at the duration: 700 under five minutes becomes 300, 700 under
    // thirty minutes stays 700, and 65535 under ten minutes becomes 600. The return profile also
    // takes part in equality.
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::fiveMinutes, 700, CoolingProfile::calm).remainingSeconds(), 300);
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::thirtyMinutes, 700, CoolingProfile::calm).remainingSeconds(),
              700);
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::tenMinutes, 65535, CoolingProfile::calm).remainingSeconds(),
              600);
    EXPECT_NE(CoolNowStatus(CoolNowDuration::tenMinutes, 5, CoolingProfile::calm),
              CoolNowStatus(CoolNowDuration::tenMinutes, 5, CoolingProfile::custom));
}

class CoolingControlStateCodingTest : public testing::TestWithParam<Format> {
protected:
    // Every optional is present and the revision is the largest uint64, so a round trip covers
    // each key and the integer range. The second blocker has no detail, which covers the absent
    // case.
    const CoolingControlState full{CoolingControlState::Fields{
        .preferenceRevision = std::numeric_limits<std::uint64_t>::max(),
        .requestedProfile = CoolingProfile::custom,
        .effectiveProfile = CoolingProfile::systemMaximum,
        .phase = CoolingControlPhase::awaitingHelperApproval,
        .helperStatus = HelperProvisioningStatus::requiresApproval,
        .evaluatedDemand = 0.35,
        .reasonCodes = {"cool_now", "", "policy_standby_apple_owned"},
        .blockers = {CoolingControlBlocker(CoolingControlBlockerCode::helperApprovalRequired,
                                           "Approve in Settings"),
                     CoolingControlBlocker(CoolingControlBlockerCode::staleCapability, std::nullopt)},
        .coolNow = CoolNowStatus(CoolNowDuration::tenMinutes, 421, CoolingProfile::calm),
        .lastControlFailure = CoolingControlFailureCode::tachometerResponseNotObserved,
    }};
    // No optionals and empty lists: the smallest state that can be encoded.
    const CoolingControlState minimal = stateWith(std::nullopt);

    // Encodes full, applies the edit to the tree, and decodes in this run's format, so each case
    // differs from a valid document by exactly one edit.
    template <class Edit> CoolingControlState decodedAfter(Edit edit) const {
        auto tree = treeOf(full);
        edit(tree);
        return decodeTree<CoolingControlState>(tree, GetParam());
    }
};

TEST_P(CoolingControlStateCodingTest, RoundTripsAndOmitsOnlyAbsentOptionals) {
    EXPECT_EQ(roundTrip(full, GetParam()), full);
    EXPECT_EQ(roundTrip(minimal, GetParam()), minimal);
    // Keys follow declaration order. Absent optionals are left out, while empty reasonCodes and
    // blockers lists are still written.
    EXPECT_EQ(keysOf(treeOf(full)),
              (std::vector<std::string>{"preferenceRevision", "requestedProfile", "effectiveProfile", "phase",
                                        "helperStatus", "evaluatedDemand", "reasonCodes", "blockers",
                                        "coolNow", "lastControlFailure"}));
    EXPECT_EQ(keysOf(treeOf(minimal)),
              (std::vector<std::string>{"preferenceRevision", "requestedProfile", "effectiveProfile", "phase",
                                        "helperStatus", "reasonCodes", "blockers"}));
    auto tree = treeOf(full);
    EXPECT_EQ(member(tree, "lastControlFailure"), CodingValue("tachometer_response_not_observed"));
    // A blocker with no detail encodes only its code. Cool Now's duration is written as seconds,
    // 600 for ten minutes.
    EXPECT_EQ(keysOf(member(tree, "blockers").array()[1]), std::vector<std::string>{"code"});
    EXPECT_EQ(member(member(tree, "coolNow"), "duration"), CodingValue(std::int64_t{600}));
}

TEST_P(CoolingControlStateCodingTest, ToleratesMissingOptionalsAndAppliesTheLimits) {
    // Removing both lists and every optional still decodes: missing lists read as empty and
    // missing optionals read as absent.
    const auto withoutLists = decodedAfter([](CodingValue& t) {
        for (const auto* key :
             {"reasonCodes", "blockers", "evaluatedDemand", "coolNow", "lastControlFailure"}) {
            removeKey(t, key);
        }
    });
    EXPECT_TRUE(withoutLists.reasonCodes().empty());
    EXPECT_TRUE(withoutLists.blockers().empty());
    EXPECT_EQ(withoutLists.evaluatedDemand(), std::nullopt);
    EXPECT_EQ(withoutLists.coolNow(), std::nullopt);
    EXPECT_EQ(withoutLists.lastControlFailure(), std::nullopt);

    // Decoding applies the same clamp as construction: 2.5 becomes 1.0 and -0.0 becomes 0.0.
    EXPECT_EQ(decodedAfter([](CodingValue& t) {
                  setKey(t, "evaluatedDemand", CodingValue(2.5));
              }).evaluatedDemand(),
              1.0);
    EXPECT_EQ(decodedAfter([](CodingValue& t) {
                  setKey(t, "evaluatedDemand", CodingValue(-0.0));
              }).evaluatedDemand(),
              0.0);

    // Twenty 121-character codes and twenty copies of the first blocker, the first with a
    // 241-character detail, exceed every limit. Decoding keeps 16 codes of 120 characters, 16
    // blockers and a 240-character detail, and caps the 700 remaining seconds at 600 for ten
    // minutes.
    const auto many = decodedAfter([](CodingValue& t) {
        CodingValue::Array codes;
        CodingValue::Array blockers;
        for (int i = 0; i < 20; ++i) {
            codes.emplace_back(std::string(121, 'c'));
            blockers.push_back(member(t, "blockers").array()[0]);
        }
        setKey(blockers[0], "detail", CodingValue(std::string(241, 'd')));
        setKey(t, "reasonCodes", CodingValue(std::move(codes)));
        setKey(t, "blockers", CodingValue(std::move(blockers)));
        setKey(member(t, "coolNow"), "remainingSeconds", CodingValue(std::int64_t{700}));
    });
    EXPECT_EQ(many.reasonCodes(), std::vector<std::string>(16, std::string(120, 'c')));
    ASSERT_EQ(many.blockers().size(), 16u);
    EXPECT_EQ(many.blockers()[0].detail(), std::string(240, 'd'));
    EXPECT_EQ(many.coolNow()->remainingSeconds(), 600);
}

TEST_P(CoolingControlStateCodingTest, ReadsUnknownFailureCodesAsUnknown) {
    struct Case {
        const char* raw;
        CoolingControlFailureCode code;
    };
    // Decoding reads an unrecognised failure string, including the camelCase "ioFailure" and an
    // empty string, as unknown instead of failing, even though the raw-value lookup gives nothing
    // for those strings. Re-encoding then writes the raw value of the code that was decoded.
    for (const auto& c : {Case{"ioFailure", CoolingControlFailureCode::unknown},
                          Case{"io_failure", CoolingControlFailureCode::ioFailure},
                          Case{"", CoolingControlFailureCode::unknown},
                          Case{"ownership_lost", CoolingControlFailureCode::ownershipLost}}) {
        const auto state =
            decodedAfter([&](CodingValue& t) { setKey(t, "lastControlFailure", CodingValue(c.raw)); });
        EXPECT_EQ(state.lastControlFailure(), c.code) << c.raw;
        auto rewritten = treeOf(state);
        EXPECT_EQ(member(rewritten, "lastControlFailure"), CodingValue(rawValue(c.code))) << c.raw;
    }
}

TEST_P(CoolingControlStateCodingTest, FailsOnMissingRequiredKeysAndUnknownRawValues) {
    using K = DecodingError::Kind;
    // A missing required key gives keyNotFound. An unrecognised phase, status or blocker code
    // gives dataCorrupted, unlike an unrecognised failure code. A Cool Now duration of 301 seconds
    // is not one of the listed durations and also gives dataCorrupted. A number where text
    // belongs, or text where a number belongs, gives typeMismatch.
    const FailingEdit cases[] = {
        {"no revision", [](CodingValue& t) { removeKey(t, "preferenceRevision"); }, K::keyNotFound},
        {"no requested profile", [](CodingValue& t) { removeKey(t, "requestedProfile"); }, K::keyNotFound},
        {"no effective profile", [](CodingValue& t) { removeKey(t, "effectiveProfile"); }, K::keyNotFound},
        {"no phase", [](CodingValue& t) { removeKey(t, "phase"); }, K::keyNotFound},
        {"no helper status", [](CodingValue& t) { removeKey(t, "helperStatus"); }, K::keyNotFound},
        {"capitalised phase", [](CodingValue& t) { setKey(t, "phase", CodingValue("Active")); },
         K::dataCorrupted},
        {"unknown helper status", [](CodingValue& t) { setKey(t, "helperStatus", CodingValue("gone")); },
         K::dataCorrupted},
        {"numeric failure code",
         [](CodingValue& t) { setKey(t, "lastControlFailure", CodingValue(std::int64_t{3})); },
         K::typeMismatch},
        {"unknown blocker code",
         [](CodingValue& t) { setKey(member(t, "blockers").array()[0], "code", CodingValue("other")); },
         K::dataCorrupted},
        {"blocker without code", [](CodingValue& t) { removeKey(member(t, "blockers").array()[1], "code"); },
         K::keyNotFound},
        {"Cool Now of 301 s",
         [](CodingValue& t) { setKey(member(t, "coolNow"), "duration", CodingValue(std::int64_t{301})); },
         K::dataCorrupted},
        {"Cool Now without return profile",
         [](CodingValue& t) { removeKey(member(t, "coolNow"), "returnProfile"); }, K::keyNotFound},
        {"demand as text", [](CodingValue& t) { setKey(t, "evaluatedDemand", CodingValue("0.5")); },
         K::typeMismatch},
    };
    for (const auto& c : cases) {
        // Each edit starts from a fresh tree of full, so only that one edit can cause the failure.
        auto tree = treeOf(full);
        c.edit(tree);
        EXPECT_EQ(decodingFailure<CoolingControlState>(tree, GetParam()), c.kind) << c.label;
    }
    if (GetParam() != Format::json) {
        return; // property lists hold no null
    }
    // In JSON, null for an optional reads as absent and a null reasonCodes reads as empty, as does
    // the missing blockers list, so the result equals a state with only the required fields set.
    EXPECT_EQ(
        decodeTree<CoolingControlState>(readJSON(R"({"preferenceRevision": 1, "requestedProfile": "calm",
        "effectiveProfile": "calm", "phase": "active", "helperStatus": "authenticated", "evaluatedDemand": null,
        "coolNow": null, "lastControlFailure": null, "reasonCodes": null})"),
                                        GetParam()),
        (CoolingControlState{
            CoolingControlState::Fields{.preferenceRevision = 1,
                                        .requestedProfile = CoolingProfile::calm,
                                        .effectiveProfile = CoolingProfile::calm,
                                        .phase = CoolingControlPhase::active,
                                        .helperStatus = HelperProvisioningStatus::authenticated}}));
}

// Runs each TEST_P once per format, with the test names suffixed JSON or PropertyList by
// formatName.
INSTANTIATE_TEST_SUITE_P(Formats, CoolingControlStateCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

} // namespace
} // namespace orvella::cooling_control_state_tests
