// The thermal model: deterministic under a script, driven by load and pins, read by the fan controller.
#include "DeviceTestSupport.hpp"

#include <VirtualMac/ThermalScript.hpp>

namespace orvella::virtualmac::testing {
namespace {

ThermalScript script(std::string_view text) {
    auto parsed = ThermalScript::parse(text);
    if (auto* message = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << *message;
        return {};
    }
    return std::get<ThermalScript>(parsed);
}

// Every sensor's bytes once a second for three minutes, moving the clock in steps of the given size.
std::vector<std::uint32_t> recordTemperatures(std::int64_t stepMilliseconds, std::uint64_t seed = 1) {
    ManualMonotonicClock clock{123'456'789};
    VirtualMacOptions options;
    options.noiseSeed = seed;
    VirtualMacDevice device{clock, options};
    device.runScript(script("0 load 0.3; 20 load 0.9; 60 temperature 97; 90 temperature free; 120 load 0.1"));
    std::vector<std::uint32_t> record;
    for (int second = 0; second < 180; ++second) {
        for (std::int64_t moved = 0; moved < 1000; moved += stepMilliseconds) {
            clock.advance(Duration::milliseconds(stepMilliseconds));
        }
        for (const auto& sensor : sensorTable()) {
            const auto reply = device.call(
                {.key = smc::fourCharCode(sensor.key), .dataSize = 4, .command = smc::readCommand}, 0);
            record.push_back(std::bit_cast<std::uint32_t>(
                std::array<std::uint8_t, 4>{reply.data[0], reply.data[1], reply.data[2], reply.data[3]}));
        }
    }
    return record;
}

TEST(ThermalModelTest, TheSameScriptGivesTheSameTemperaturesBitForBit) {
    const auto first = recordTemperatures(100);
    EXPECT_EQ(recordTemperatures(100), first);
    // How finely the clock moves makes no difference, only where it is when the device is asked.
    EXPECT_EQ(recordTemperatures(1000), first);
    EXPECT_EQ(recordTemperatures(8), first);
    EXPECT_NE(recordTemperatures(100, 2), first);
}

TEST_F(DeviceTest, LoadHeatsTheDieAndTheSystemControllerAnswersWithTheFans) {
    const double idle = device_.status().dieCelsius;
    device_.runScript(script("0 load 1"));
    advance(120'000);
    const auto hot = device_.status();
    EXPECT_GT(hot.dieCelsius, idle + 30);
    EXPECT_GT(readFloat("F0Tg"), 1350.0f);
    EXPECT_GT(readFloat("Tp01"), readFloat("Tg0G")); // performance cores run hotter than the GPU here
    EXPECT_NEAR(readFloat("F0Ac"), readFloat("F0Tg"), 60.0f);

    // Fans held at their minimum by hand let the die run hotter than the system's controller would.
    takeManualControl();
    writeFloat("F0Tg", 1350);
    writeFloat("F1Tg", 1350);
    advance(120'000);
    EXPECT_GT(device_.status().dieCelsius, hot.dieCelsius + 3);

    device_.runScript(script("0 load 0"));
    advance(300'000);
    EXPECT_LT(device_.status().dieCelsius, idle);
}

TEST_F(DeviceTest, ThermalPressureFollowsTheDie) {
    struct Row {
        double celsius;
        ThermalPressure pressure;
        float fanTarget;
    };
    for (const auto& row :
         {Row{79.9, ThermalPressure::nominal, 4291}, Row{80, ThermalPressure::fair, 4301},
          Row{92, ThermalPressure::serious, 5482}, Row{100, ThermalPressure::critical, 5777}}) {
        device_.pinTemperature(row.celsius);
        EXPECT_EQ(device_.thermalPressure(), row.pressure) << row.celsius;
        // A reader right after the pin, before the next step, already sees it.
        EXPECT_NEAR(readFloat("Tp0D"), row.celsius, 1.5) << row.celsius;
        advance(100);
        EXPECT_EQ(readFloat("F1Tg"), row.fanTarget) << row.celsius;
    }
    device_.releaseTemperature();
    device_.setLoad(0);
    advance(600'000);
    EXPECT_EQ(device_.thermalPressure(), ThermalPressure::nominal);
}

TEST_F(DeviceTest, HostDriveTakesTheMeasuredLoadAndIgnoresTheScript) {
    device_.runScript(script("0 load 0; 1 load 0"));
    device_.driveByHostLoad();
    device_.setHostLoad(1.0);
    advance(60'000);
    const auto status = device_.status();
    EXPECT_EQ(status.drive, ThermalDrive::hostLoad);
    EXPECT_EQ(status.load, 1.0);
    device_.setLoad(0.2); // back to the scripted drive
    EXPECT_EQ(device_.status().drive, ThermalDrive::script);
    EXPECT_EQ(device_.status().load, 0.2);
}

TEST(ThermalScriptTest, StepsParseInOrderAndMistakesAreNamed) {
    EXPECT_EQ(script("0 load 0.25\n1.5 temperature 95; 3 temperature free"),
              ThermalScript({{0, ThermalScriptStep::Kind::load, 0.25},
                             {1'500'000'000, ThermalScriptStep::Kind::pinTemperature, 95},
                             {3'000'000'000, ThermalScriptStep::Kind::releaseTemperature, 0}}));
    EXPECT_EQ(script(" ;\n"), ThermalScript{});
    for (const char* bad :
         {"0 load 1.5", "0 load", "-1 load 0.5", "x load 0.5", "5 load 0.1; 4 load 0.2", "0 temperature 151",
          "0 temperature hot", "0 fan 3", "0 load 0.5 now", "nan load 0"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ThermalScript::parse(bad))) << bad;
    }
}

} // namespace
} // namespace orvella::virtualmac::testing
