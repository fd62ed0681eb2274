#include <DomainModels/CoolingIntent.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace orvella {
namespace {

UUID intentID(std::uint8_t last) {
    UUID id;
    id.bytes[15] = last;
    return id;
}

CustomCoolingProfile namedProfile(std::string_view name) {
    return CustomCoolingProfile::seeded(CoolingProfile::calm, intentID(1), name,
                                        CustomCoolingAssistance::predictionAssisted);
}

std::vector<CoolingIntent> everyCase() {
    return {CoolingIntent::selectProfile(CoolingProfile::balanced),
            CoolingIntent::saveCustomProfile(namedProfile("One")),
            CoolingIntent::selectCustomProfile(intentID(2)),
            CoolingIntent::deleteCustomProfile(intentID(2)),
            CoolingIntent::beginCoolNow(CoolNowDuration::fifteenMinutes),
            CoolingIntent::stopCoolNow(),
            CoolingIntent::returnToAppleSystem(),
            CoolingIntent::stopMonitoringAndRestore()};
}

TEST(CoolingIntentTest, EqualOnlyForTheSameCaseAndPayload) {
    const auto intents = everyCase();
    for (std::size_t i = 0; i < intents.size(); ++i) {
        for (std::size_t j = 0; j < intents.size(); ++j) {
            EXPECT_EQ(intents[i] == intents[j], i == j) << i << " vs " << j;
        }
    }
    EXPECT_NE(CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes),
              CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes));
    EXPECT_NE(CoolingIntent::saveCustomProfile(namedProfile("One")),
              CoolingIntent::saveCustomProfile(namedProfile("Two")));
    EXPECT_NE(CoolingIntent::selectCustomProfile(intentID(2)),
              CoolingIntent::selectCustomProfile(intentID(3)));
    EXPECT_NE(CoolingIntent::selectProfile(CoolingProfile::calm),
              CoolingIntent::selectProfile(CoolingProfile::custom));
}

TEST(CoolNowDurationTest, RawValuesAreSecondsAndOthersAreRefused) {
    EXPECT_EQ(allCoolNowDurations,
              (std::array{CoolNowDuration::fiveMinutes, CoolNowDuration::tenMinutes,
                          CoolNowDuration::fifteenMinutes, CoolNowDuration::thirtyMinutes}));
    const std::uint16_t seconds[] = {300, 600, 900, 1800};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(allCoolNowDurations[i]), seconds[i]);
        EXPECT_EQ(coolNowDurationFromRawValue(seconds[i]), allCoolNowDurations[i]);
    }
    for (const std::uint16_t other : {0, 60, 301, 3600, 65535}) {
        EXPECT_EQ(coolNowDurationFromRawValue(other), std::nullopt) << other;
    }
}

} // namespace
} // namespace orvella
