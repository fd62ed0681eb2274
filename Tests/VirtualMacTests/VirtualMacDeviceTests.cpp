// The device model on a hand-moved clock: metadata, writes, modes, tachometers, take-back, power, log.
#include "DeviceTestSupport.hpp"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>

namespace orvella::virtualmac::testing {
namespace {

// Checks size, type and attributes together for each register, so a change to any one of them in
// the register table shows up here.
TEST_F(DeviceTest, KeyInformationReportsTheExactMetadataOfEveryRegister) {
    struct Row {
        const char* key;
        std::uint32_t size;
        const char* type;
        std::uint8_t attributes;
    };
    const Row rows[] = {
        {"FNum", 1, "ui8 ", 0x80}, {"F0Ac", 4, "flt ", 0x84}, {"F0Mn", 4, "flt ", 0x84},
        {"F0Mx", 4, "flt ", 0x85}, {"F0Tg", 4, "flt ", 0xD4}, {"F0Md", 1, "ui8 ", 0xD0},
        {"F1Ac", 4, "flt ", 0x84}, {"F1Mn", 4, "flt ", 0x84}, {"F1Mx", 4, "flt ", 0x85},
        {"F1Tg", 4, "flt ", 0xD4}, {"F1Md", 1, "ui8 ", 0xD0}, {"Ftst", 1, "ui8 ", 0xD0},
        {"Tp01", 4, "flt ", 0x80}, {"TB0T", 4, "flt ", 0x80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        const auto reply = info(row.key);
        EXPECT_EQ(reply.result, firmware::success);
        EXPECT_EQ(reply.dataSize, row.size);
        EXPECT_EQ(reply.dataType, fourCharCode(row.type));
        EXPECT_EQ(reply.attributes, row.attributes);
    }
    // Keys are matched case-sensitively and fan keys only exist for fans 0 and 1, so "Fnum" and
    // "F2Ac" are unknown; the read of FNum after each lookup shows that a failed lookup does not
    // disturb later calls.
    for (const char* absent : {"F2Ac", "F9Mx", "TC0P", "Fnum"}) {
        EXPECT_EQ(info(absent).result, firmware::notFound) << absent;
        EXPECT_EQ(read(std::string_view{"FNum"}).result, firmware::success);
    }
}

TEST_F(DeviceTest, AtRestTheControllerIsAMac165UnderSystemControl) {
    // At rest the device reports two fans, force-test off and both fans automatic.
    EXPECT_EQ(readByte("FNum"), 2);
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
    EXPECT_EQ(readFloat("F0Mn"), 1350.0f);
    EXPECT_EQ(readFloat("F1Mx"), 5777.0f);
    // A target of 0 in automatic mode means the controller keeps the fans stopped.
    EXPECT_EQ(readFloat("F0Tg"), 0.0f); // cool enough for the fans to rest
    EXPECT_EQ(readFloat("F0Ac"), 0.0f);
    // Every sensor inside the window a reader keeps: battery below 80 °C, the rest 5..110 °C.
    for (const auto& sensor : sensorTable()) {
        const float celsius = readFloat(sensor.key);
        EXPECT_GT(celsius, 5.0f) << sensor.key;
        EXPECT_LT(celsius, 80.0f) << sensor.key;
    }
    EXPECT_EQ(device_.thermalPressure(), ThermalPressure::nominal);
}

TEST_F(DeviceTest, ManualTargetIsHeldBitExactlyAndAutomaticTargetIsOverwritten) {
    // In automatic mode a target write is accepted but holds only until the controller's next
    // step; 100 ms is enough for that step to overwrite it with 0.
    EXPECT_EQ(writeFloat("F0Tg", 4000.0f), firmware::success);
    EXPECT_EQ(readFloat("F0Tg"), 4000.0f); // until the controller's next step
    advance(100);
    EXPECT_EQ(readFloat("F0Tg"), 0.0f);

    takeManualControl();
    // The float just above 2999.9 checks that a manual target is stored bit for bit and not
    // rounded.
    const float odd = std::nextafter(2999.9f, 3000.0f);
    EXPECT_EQ(writeFloat("F0Tg", odd), firmware::success);
    EXPECT_EQ(writeFloat("F1Tg", 2500.0f), firmware::success);
    advance(60'000);
    // After a minute of controller steps the manual targets are still untouched, compared first
    // byte by byte and then as the whole 32-bit pattern.
    EXPECT_EQ(read("F0Tg").data[0], floatBytes(odd)[0]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(readFloat("F0Tg")), std::bit_cast<std::uint32_t>(odd));
    EXPECT_EQ(readFloat("F1Tg"), 2500.0f);
    // Fan 1 back to automatic: its target is the controller's again, fan 0 stays.
    EXPECT_EQ(writeByte("F1Md", 0), firmware::success);
    advance(100);
    EXPECT_EQ(readFloat("F1Tg"), 0.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(readFloat("F0Tg")), std::bit_cast<std::uint32_t>(odd));
}

// Each row is a write that must be refused with a specific code, whether by peer, by a read-only
// register, by size, by value range or by mode order.
TEST_F(DeviceTest, WritesAreRefusedFromOtherPeersAndOutsideTheRules) {
    struct Row {
        const char* what;
        std::function<std::uint8_t(DeviceTest&)> write;
        std::uint8_t result;
    };
    const std::vector<Row> rows{
        {"non-root force-test", [](DeviceTest& t) { return t.writeByte("Ftst", 1, nobody); },
         firmware::notWritable},
        {"non-root target", [](DeviceTest& t) { return t.writeFloat("F0Tg", 3000, nobody); },
         firmware::notWritable},
        {"read-only fan count", [](DeviceTest& t) { return t.writeByte("FNum", 3); }, firmware::notWritable},
        {"read-only tachometer", [](DeviceTest& t) { return t.writeFloat("F0Ac", 1); },
         firmware::notWritable},
        {"wrong size",
         [](DeviceTest& t) {
             // A one-byte write to the four-byte F0Tg is refused for its size before its value is
             // looked at.
             return t.call("F0Tg", smc::writeCommand, 1, std::array<std::uint8_t, 1>{1}).result;
         },
         firmware::keySizeMismatch},
        {"force-test 2", [](DeviceTest& t) { return t.writeByte("Ftst", 2); }, firmware::badParameter},
        {"mode 2", [](DeviceTest& t) { return t.writeByte("F0Md", 2); }, firmware::badParameter},
        {"target above the maximum", [](DeviceTest& t) { return t.writeFloat("F0Tg", 5778); },
         firmware::badParameter},
        {"negative target", [](DeviceTest& t) { return t.writeFloat("F0Tg", -1); }, firmware::badParameter},
        {"NaN target", [](DeviceTest& t) { return t.writeFloat("F0Tg", NAN); }, firmware::badParameter},
        {"manual without force-test", [](DeviceTest& t) { return t.writeByte("F0Md", 1); },
         firmware::badCommand},
        {"unknown command", [](DeviceTest& t) { return t.call("F0Md", 7, 1).result; }, firmware::badCommand},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.write(*this), row.result) << row.what;
    }
    // None of the refused writes changed force-test or fan 0's mode.
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(readByte("F0Md"), 0);

    // Manual mode only once force-test has settled.
    EXPECT_EQ(writeByte("Ftst", 1), firmware::success);
    // Force-test has to settle before manual mode is accepted: 100 ms after turning it on is too
    // early, while 200 ms is enough.
    advance(100);
    EXPECT_EQ(writeByte("F0Md", 1), firmware::badCommand);
    advance(100);
    EXPECT_EQ(writeByte("F0Md", 1), firmware::success);
    // A non-root peer reads everything.
    EXPECT_EQ(call("F0Md", smc::readCommand, 1, {}, nobody).data[0], 1);
    // Reading a one-byte key with a declared size of 4 is refused, even for root.
    EXPECT_EQ(call("F0Md", smc::readCommand, 4).result, firmware::keySizeMismatch);
}

TEST_F(DeviceTest, TachometerReachesANewTargetWithinThreeSeconds) {
    takeManualControl();
    // The targets go up to 4000, down to the 1350 minimum, then up to the 5777 maximum, so the
    // fans are checked moving in both directions.
    for (const float target : {4000.0f, 1350.0f, 5777.0f}) {
        SCOPED_TRACE(target);
        const float before = readFloat("F0Ac");
        ASSERT_EQ(writeFloat("F0Tg", target), firmware::success);
        ASSERT_EQ(writeFloat("F1Tg", target), firmware::success);
        advance(100);
        // The first step already moves towards the target.
        EXPECT_EQ(readFloat("F0Ac") > before, target > before);
        advance(2'900);
        // Within 3 s of the write, the tachometer must be within 25 rpm of the target.
        EXPECT_NEAR(readFloat("F0Ac"), target, 25.0f);
        EXPECT_NEAR(readFloat("F1Ac"), target, 25.0f);
    }
    // Target 0 stops the fan.
    ASSERT_EQ(writeFloat("F0Tg", 0.0f), firmware::success);
    advance(10'000);
    EXPECT_EQ(readFloat("F0Ac"), 0.0f);
}

TEST_F(DeviceTest, TakeBackReturnsBothFansToAutomatic) {
    takeManualControl();
    ASSERT_EQ(writeFloat("F0Tg", 3000), firmware::success);
    ASSERT_EQ(writeFloat("F1Tg", 3000), firmware::success);
    // The delay is in nanoseconds: 2,000,000,000 is 2 s, so fan 0 is still manual at 1.9 s and
    // released at 2.0 s.
    device_.takeBackAfter(2'000'000'000);
    advance(1'900);
    EXPECT_EQ(readByte("F0Md"), 1);
    advance(100);
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
    // The targets fall to 0 only at the controller's next step, 100 ms after the take-back, since
    // the die is cool.
    advance(100);
    EXPECT_EQ(readFloat("F0Tg"), 0.0f);
    EXPECT_EQ(readFloat("F1Tg"), 0.0f);

    takeManualControl();
    // Without a delay the take-back clears force-test and both modes at once.
    device_.takeBack();
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
}

TEST_F(DeviceTest, SleepAndWakeReachTheHandlerAndWakeFindsTheSystemInControl) {
    std::vector<std::pair<PowerEvent, std::uint64_t>> events;
    // The handler receives each event with a sequence number; the numbers start at 1 and rise by
    // one for each event.
    device_.setPowerEventHandler(
        [&](PowerEvent event, std::uint64_t sequence) { events.emplace_back(event, sequence); });
    takeManualControl();
    // Sleep by itself leaves manual mode in place; only the wake hands the fans back to the
    // system.
    device_.sleep();
    EXPECT_TRUE(device_.status().asleep);
    EXPECT_EQ(readByte("F0Md"), 1);
    device_.wake();
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(events, (std::vector<std::pair<PowerEvent, std::uint64_t>>{{PowerEvent::willSleep, 1},
                                                                         {PowerEvent::hasPoweredOn, 2}}));
}

// The restoring writes are given in the order they come here: each fan's mode back to 0 with its
// target set to 0, then force-test off, and every one of them is accepted.
TEST_F(DeviceTest, TheRestoringWritesGiveTheFansBack) {
    takeManualControl();
    ASSERT_EQ(writeFloat("F0Tg", 3000), firmware::success);
    EXPECT_EQ(writeByte("F0Md", 0), firmware::success);
    EXPECT_EQ(writeFloat("F0Tg", 0), firmware::success);
    EXPECT_EQ(writeByte("F1Md", 0), firmware::success);
    EXPECT_EQ(writeFloat("F1Tg", 0), firmware::success);
    EXPECT_EQ(writeByte("Ftst", 0), firmware::success);
    EXPECT_EQ(readByte("Ftst"), 0);
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
}

// Turning force-test off is enough by itself to return both fans to automatic, with no write to
// either mode.
TEST_F(DeviceTest, ForceTestOffAloneEndsManualMode) {
    takeManualControl();
    EXPECT_EQ(writeByte("Ftst", 0), firmware::success);
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
}

// Each entry holds the time in nanoseconds since the device's creation, the peer's uid, the key,
// the command code (6 write, 9 info, 5 read), the declared size, the bytes and the result. A
// refused write is logged too, an info call has no bytes, and a read is logged with its reply
// bytes.
TEST_F(DeviceTest, CommandLogKeepsEveryCallWithPeerBytesAndResult) {
    advance(250);
    writeByte("Ftst", 1, nobody);
    info("F1Tg");
    read("FNum");
    writeFloat("F1Tg", 2500.0f);
    const auto log = device_.commandLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0],
              (CommandLogEntry{250'000'000, nobody, fourCharCode("Ftst"), 6, 1, {1}, firmware::notWritable}));
    EXPECT_EQ(log[1], (CommandLogEntry{250'000'000, root, fourCharCode("F1Tg"), 9, 0, {}, 0}));
    EXPECT_EQ(log[2], (CommandLogEntry{250'000'000, root, fourCharCode("FNum"), 5, 1, {2}, 0}));
    // 2500.0f in little-endian float bytes is 00 40 1C 45, and describe prints them in the same
    // order.
    EXPECT_EQ(log[3].bytes, (std::vector<std::uint8_t>{0x00, 0x40, 0x1C, 0x45}));
    EXPECT_EQ(describe(log[3]),
              "time=250000000 uid=0 key=F1Tg command=write size=4 bytes=00401C45 result=0x00");
    device_.clearCommandLog();
    EXPECT_TRUE(device_.commandLog().empty());
}

TEST_F(DeviceTest, CommandLogKeepsOnlyTheNewestEntries) {
    ManualMonotonicClock clock{0};
    VirtualMacOptions options;
    options.commandLogCapacity = 3;
    // The device has its own clock and options; the fixture's device is not used.
    VirtualMacDevice small{clock, options};
    for (int i = 0; i < 5; ++i) {
        // Command 9 is key information; each call's declared size is its index, so the entries can
        // be told apart.
        small.call(SMCCallStructure{.key = fourCharCode("FNum"),
                                    .dataSize = static_cast<std::uint32_t>(i),
                                    .command = 9},
                   root);
    }
    const auto log = small.commandLog();
    // With a capacity of 3 after five calls, the oldest two are dropped, so the log starts at the
    // call with size 2.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.front().dataSize, 2u);
}

TEST_F(DeviceTest, ExchangeChecksSelectorAndSizeAndAnswersEightyBytes) {
    // Command 5 is read and FNum's size is 1; the request is the encoded 80-byte call structure.
    const auto request = SMCCallStructure{.key = fourCharCode("FNum"), .dataSize = 1, .command = 5}.encoded();
    // Exchange goes through the call path, so a read by a non-root peer succeeds, and its reply
    // carries FNum's value 2 at offset 48.
    auto reply = device_.exchange(2, request, nobody);
    ASSERT_EQ(reply.output.size(), 80u);
    EXPECT_EQ(reply.returnCode, 0);
    EXPECT_EQ(reply.output[48], 2);
    // Only selector 2 is answered, and input shorter than 80 bytes is refused with
    // returnBadArgument before anything else is done with it.
    EXPECT_EQ(device_.exchange(3, request, root).returnCode, smc::returnUnsupported);
    EXPECT_EQ(device_.exchange(2, std::span{request}.first(79), root).returnCode, smc::returnBadArgument);
}

} // namespace
} // namespace orvella::virtualmac::testing
