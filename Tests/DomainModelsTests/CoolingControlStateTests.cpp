#include <DomainModels/CoolingControlState.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

CoolingControlState stateWith(std::optional<double> demand, std::vector<std::string> codes = {},
                              std::vector<CoolingControlBlocker> blockers = {}) {
    return CoolingControlState(7, CoolingProfile::balanced, CoolingProfile::appleSystem,
                               CoolingControlPhase::active, HelperProvisioningStatus::authenticated, demand,
                               std::move(codes), std::move(blockers), std::nullopt, std::nullopt);
}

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
        EXPECT_EQ(state.evaluatedDemand(), c.held) << c.given.value_or(-99);
        if (state.evaluatedDemand()) {
            EXPECT_FALSE(std::signbit(*state.evaluatedDemand()));
        }
    }
    EXPECT_EQ(stateWith(1.7), stateWith(1.0));
    EXPECT_EQ(stateWith(nan), stateWith(std::nullopt));
    EXPECT_NE(stateWith(0.5), stateWith(std::nullopt));
}

TEST(CoolingControlStateTest, LimitsCodesAndBlockersButKeepsEmptiesAndDuplicates) {
    std::vector<std::string> codes;
    std::vector<CoolingControlBlocker> blockers;
    for (int i = 0; i < 17; ++i) {
        codes.push_back("code_" + std::to_string(i));
        blockers.emplace_back(allCoolingControlBlockerCodes[static_cast<std::size_t>(i % 16)], std::nullopt);
    }
    const auto many = stateWith(std::nullopt, codes, blockers);
    EXPECT_EQ(many.reasonCodes(), std::vector<std::string>(codes.begin(), codes.begin() + 16));
    EXPECT_EQ(many.blockers(), std::vector<CoolingControlBlocker>(blockers.begin(), blockers.begin() + 16));

    codes.pop_back();
    blockers.pop_back();
    const auto sixteen = stateWith(std::nullopt, codes, blockers);
    EXPECT_EQ(sixteen.reasonCodes().size(), 16u);
    EXPECT_EQ(sixteen.blockers().size(), 16u);

    const std::string twoBytes = "\u00e9";
    const auto cut = stateWith(std::nullopt, {repeated("r", 121), repeated(twoBytes, 130), "", "dup", "dup"});
    EXPECT_EQ(cut.reasonCodes(),
              (std::vector<std::string>{repeated("r", 120), repeated(twoBytes, 120), "", "dup", "dup"}));
}

TEST(CoolingControlBlockerTest, CutsADetailByCharactersAndKeepsAnEmptyOne) {
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, repeated("d", 241)).detail(),
              repeated("d", 240));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, repeated("\u00fc", 250)).detail(),
              repeated("\u00fc", 240));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, "").detail(),
              std::optional<std::string>(""));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, std::nullopt).detail(),
              std::nullopt);
    EXPECT_NE(CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, ""),
              CoolingControlBlocker(CoolingControlBlockerCode::safetyFault, std::nullopt));
    EXPECT_EQ(CoolingControlBlocker(CoolingControlBlockerCode::previewOS, "Re\u0301sume\u0301"),
              CoolingControlBlocker(CoolingControlBlockerCode::previewOS, "R\u00e9sum\u00e9"));
}

TEST(CoolNowStatusTest, CapsTheRemainingSecondsAtTheDuration) {
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::fiveMinutes, 700, CoolingProfile::calm).remainingSeconds(), 300);
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::thirtyMinutes, 700, CoolingProfile::calm).remainingSeconds(),
              700);
    EXPECT_EQ(CoolNowStatus(CoolNowDuration::tenMinutes, 65535, CoolingProfile::calm).remainingSeconds(),
              600);
    EXPECT_NE(CoolNowStatus(CoolNowDuration::tenMinutes, 5, CoolingProfile::calm),
              CoolNowStatus(CoolNowDuration::tenMinutes, 5, CoolingProfile::custom));
}

} // namespace
} // namespace orvella
