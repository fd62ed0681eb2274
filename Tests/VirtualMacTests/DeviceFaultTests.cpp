// Every injected fault has the effect it claims, for as many calls as it was given; its text parses back.
#include "DeviceTestSupport.hpp"

#include <VirtualMac/DeviceFault.hpp>
#include <cmath>

namespace orvella::virtualmac::testing {
namespace {

// Splits the fault text on single spaces, the way the control channel hands words to the parser;
// two spaces in a row would give an empty word. A text the parser refuses records a non-fatal
// failure and yields a default fault, so the rest of the test still runs.
DeviceFault parsed(const std::string& text) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto result = parseDeviceFault(words);
    if (auto* message = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << text << ": " << *message;
        return {};
    }
    return std::get<DeviceFault>(result);
}

class FaultTest : public DeviceTest {
public:
    // Parses the text first, so a badly written fault shows as a test failure rather than as a
    // silently absent fault.
    void inject(const std::string& text) { device_.inject(parsed(text)); }
};

TEST_F(FaultTest, ResultBytesAnswerTheMatchingCallsForTheirCount) {
    // The fault matches only key F0Tg with the info command, and "times 2" lets it answer exactly
    // two matching calls; the calls on another key or with another command in between do not use
    // up the count.
    inject("result F0Tg info 0x42 times 2");
    EXPECT_EQ(info("F0Tg").result, 0x42);
    EXPECT_EQ(info("F1Tg").result, firmware::success); // another key
    EXPECT_EQ(read("F0Tg").result, firmware::success); // another command
    EXPECT_EQ(info("F0Tg").result, 0x42);
    EXPECT_EQ(info("F0Tg").result, firmware::success); // used up

    // Without "times" the fault stays until cleared, and the two wildcards match every key and
    // every command; 0x84 is the code the test expects as firmware::notFound.
    inject("result * * 0x84");
    EXPECT_EQ(info("FNum").result, firmware::notFound);
    EXPECT_EQ(read("Ftst").result, firmware::notFound);
    device_.clearFaults();
    EXPECT_EQ(info("FNum").result, firmware::success);
}

TEST_F(FaultTest, AResultFaultOnAWriteAppliesTheWriteOnlyWhenAsked) {
    takeManualControl();
    // The injected code 0x87 is answered as firmware::keySizeMismatch, and without "apply" the
    // float written is discarded, so F0Tg still reads 0.
    inject("result F0Tg write 0x87 times 1");
    EXPECT_EQ(writeFloat("F0Tg", 3000), firmware::keySizeMismatch);
    EXPECT_EQ(readFloat("F0Tg"), 0.0f);
    // With "apply" the caller still sees the failure code, but the value is stored and reads back
    // as 3000.
    inject("result F0Tg write 0x87 apply times 1");
    EXPECT_EQ(writeFloat("F0Tg", 3000), firmware::keySizeMismatch);
    EXPECT_EQ(readFloat("F0Tg"), 3000.0f);
    // Even a fault that applies the write leaves a non-root peer's write unapplied.
    inject("result F1Tg write 0x00 apply times 1");
    // The non-root write reports success from the fault, yet the peer's lack of permission still
    // keeps the value from being stored.
    EXPECT_EQ(writeFloat("F1Tg", 3000, nobody), firmware::success);
    EXPECT_EQ(readFloat("F1Tg"), 0.0f);
}

TEST_F(FaultTest, WrongMetadataIsReportedByKeyInformation) {
    // The type may be written with "_" standing for a space, so "flt_" is reported as "flt "; the
    // fault replaces size, type and attributes together for one info call.
    inject("metadata F0Tg 4 flt_ 0xD0 times 1");
    const auto wrong = info("F0Tg");
    EXPECT_EQ(wrong.dataSize, 4u);
    EXPECT_EQ(wrong.dataType, smc::fourCharCode("flt "));
    EXPECT_EQ(wrong.attributes, 0xD0);
    // Once the single use is spent, info reports the register's real attributes, 0xD4, again.
    EXPECT_EQ(info("F0Tg").attributes, 0xD4);
    // The type may also be given as a hexadecimal number; this fault has no count, so both info
    // calls below see it.
    inject("metadata FNum 2 0x75693136 0x80");
    EXPECT_EQ(info("FNum").dataType, smc::fourCharCode("ui16"));
    EXPECT_EQ(info("FNum").dataSize, 2u);
}

TEST_F(FaultTest, OutOfRangeValuesAreReadInsteadOfTheRegister) {
    struct Row {
        const char* fault;
        const char* key;
        float expected; // NaN for NaN
    };
    const Row rows[] = {
        {"value F0Mn 1349.5", "F0Mn", 1349.5f}, {"value F1Mx 5778", "F1Mx", 5778.0f},
        {"value F0Ac 7221.5", "F0Ac", 7221.5f}, {"value F0Ac -1", "F0Ac", -1.0f},
        {"value F1Ac inf", "F1Ac", INFINITY},   {"value F0Tg nan", "F0Tg", NAN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        // Each row's fault answers a single read, so the rows cannot leak into one another.
        inject(std::string{row.fault} + " times 1");
        const float value = readFloat(row.key);
        if (std::isnan(row.expected)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, row.expected);
        }
    }
    // Three single-use faults on three different byte keys are all pending at once; each one is
    // spent by the first read of its own key.
    inject("value FNum 3 times 1");
    inject("value Ftst 2 times 1");
    inject("value F1Md 2 times 1");
    EXPECT_EQ(readByte("FNum"), 3);
    EXPECT_EQ(readByte("Ftst"), 2);
    EXPECT_EQ(readByte("F1Md"), 2);
    // With the faults spent, the real values return: two fans, and a minimum of 1350 on fan 0.
    EXPECT_EQ(readByte("FNum"), 2);
    EXPECT_EQ(readFloat("F0Mn"), 1350.0f);
}

TEST_F(FaultTest, AModeThatDoesNotStickReadsBackUnchangedForItsCount) {
    // Force-test is turned on and given 500 ms to settle first, because manual mode is refused
    // before that.
    ASSERT_EQ(writeByte("Ftst", 1), firmware::success);
    advance(500);
    // The first number is the fan index, so only fan 0's mode writes are affected, for two writes:
    // each is reported as a success but reads back as 0.
    inject("mode-not-sticking 0 times 2");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(writeByte("F0Md", 1), firmware::success);
        EXPECT_EQ(readByte("F0Md"), 0);
    }
    EXPECT_EQ(writeByte("F1Md", 1), firmware::success); // the other fan is not affected
    EXPECT_EQ(readByte("F1Md"), 1);
    // The third write to F0Md is past the count of two, so it sticks.
    EXPECT_EQ(writeByte("F0Md", 1), firmware::success);
    EXPECT_EQ(readByte("F0Md"), 1);
}

TEST_F(FaultTest, ATargetReadBackOffsetShowsForItsCount) {
    takeManualControl();
    ASSERT_EQ(writeFloat("F0Tg", 3000), firmware::success);
    // The offset is added to fan 0's target as it is read back: 3000 plus -0.1 gives 2999.9 in
    // float, for two reads; the stored target itself is unchanged, as the third read shows.
    inject("target-offset 0 -0.1 times 2");
    // Fan 1 is not named by the fault, and its target was never written, so it reads 0.
    EXPECT_EQ(readFloat("F1Tg"), 0.0f);
    EXPECT_EQ(readFloat("F0Tg"), 2999.9f);
    EXPECT_EQ(readFloat("F0Tg"), 2999.9f);
    EXPECT_EQ(readFloat("F0Tg"), 3000.0f);
}

TEST_F(FaultTest, AStuckTachometerHoldsAndASlowOneLags) {
    takeManualControl();
    // Fan 1's tachometer stays at its starting 0 rpm however the target moves, while fan 0's moves
    // at a fraction of its normal speed.
    inject("tachometer-stuck 1");
    inject("tachometer-slow 0 10");
    ASSERT_EQ(writeFloat("F0Tg", 4000), firmware::success);
    ASSERT_EQ(writeFloat("F1Tg", 4000), firmware::success);
    advance(3'000);
    EXPECT_EQ(readFloat("F1Ac"), 0.0f);
    const float slow = readFloat("F0Ac");
    EXPECT_GT(slow, 1000.0f); // moving, but far from the 25 rpm a healthy fan reaches
    EXPECT_LT(slow, 3500.0f);
    // Once the faults are cleared, the stuck tachometer moves normally and settles near its target
    // within 3 s.
    device_.clearFaults();
    advance(3'000);
    EXPECT_NEAR(readFloat("F1Ac"), 4000.0f, 25.0f);
}

TEST_F(FaultTest, IgnoredRestorationLeavesManualControlAndADelayedOneLandsLate) {
    takeManualControl();
    // The restoring writes to both modes and to force-test are all reported as successes, yet none
    // of them takes effect.
    inject("restoration ignored");
    for (const char* mode : {"F0Md", "F1Md"}) {
        EXPECT_EQ(writeByte(mode, 0), firmware::success);
    }
    EXPECT_EQ(writeByte("Ftst", 0), firmware::success);
    EXPECT_EQ(readByte("F0Md"), 1);
    EXPECT_EQ(readByte("Ftst"), 1);
    // Manual control itself still works.
    EXPECT_EQ(writeFloat("F0Tg", 2000), firmware::success);
    EXPECT_EQ(readFloat("F0Tg"), 2000.0f);

    device_.clearFaults();
    // The delay is in seconds: the same three restoring writes are accepted now but take effect
    // only 2.5 s later, so at 2.4 s everything is still manual and at 2.5 s it is all automatic.
    inject("restoration delayed 2.5");
    EXPECT_EQ(writeByte("F0Md", 0), firmware::success);
    EXPECT_EQ(writeByte("F1Md", 0), firmware::success);
    EXPECT_EQ(writeByte("Ftst", 0), firmware::success);
    advance(2'400);
    EXPECT_EQ(readByte("F0Md"), 1);
    EXPECT_EQ(readByte("Ftst"), 1);
    advance(100);
    EXPECT_EQ(readByte("F0Md"), 0);
    EXPECT_EQ(readByte("F1Md"), 0);
    EXPECT_EQ(readByte("Ftst"), 0);
}

TEST_F(FaultTest, TransportFaultsShapeTheExchange) {
    // Command 5 is the read command, as the command log entries show, and FNum's one-byte reply is
    // what the exchanges below carry.
    const auto request =
        smc::SMCCallStructure{.key = smc::fourCharCode("FNum"), .dataSize = 1, .command = 5}.encoded();
    // Five single-use transport faults are queued, and the six exchanges below meet them in the
    // order they were injected; the last exchange finds none left.
    inject("transport drop times 1");
    inject("transport drop-reply times 1");
    inject("transport short times 1");
    inject("transport return-code 0xE00002BC times 1");
    inject("transport delay 250 times 1");
    const auto dropped = device_.exchange(2, request, root);
    EXPECT_TRUE(dropped.dropConnection);
    const auto replyLost = device_.exchange(2, request, root);
    EXPECT_TRUE(replyLost.dropConnection);
    EXPECT_TRUE(replyLost.output.empty());
    const auto shortened = device_.exchange(2, request, root);
    // The short reply is one byte under the full 80 bytes, but still carries FNum's value 2 at
    // offset 48.
    EXPECT_EQ(shortened.output.size(), 79u);
    EXPECT_EQ(shortened.output[48], 2);
    const auto failed = device_.exchange(2, request, root);
    EXPECT_EQ(failed.returnCode, static_cast<std::int32_t>(0xE00002BCu));
    EXPECT_TRUE(failed.output.empty());
    const auto late = device_.exchange(2, request, root);
    // The delay is given in milliseconds: 250 becomes 250,000,000 ns, and the reply itself is
    // full-length.
    EXPECT_EQ(late.delayNanoseconds, 250'000'000u);
    EXPECT_EQ(late.output.size(), 80u);
    const auto clean = device_.exchange(2, request, root);
    EXPECT_FALSE(clean.dropConnection);
    EXPECT_EQ(clean.delayNanoseconds, 0u);
    EXPECT_EQ(clean.output.size(), 80u);
    // The dropped and the failed call never reached the controller; the one whose reply was lost and the
    // short one did.
    EXPECT_EQ(device_.commandLog().size(), 4u);
}

// A transport fault that names a key and a command leaves every other call alone and fires on the
// first call that matches both.
TEST_F(FaultTest, ATransportFaultNamingCallsWaitsForTheFirstOfThem) {
    inject("transport drop-reply Ftst write times 1");
    const auto exchange = [&](const char* key, std::uint8_t command, std::uint8_t value) {
        smc::SMCCallStructure call{.key = smc::fourCharCode(key), .dataSize = 1, .command = command};
        call.data[0] = value;
        return device_.exchange(2, call.encoded(), root);
    };
    EXPECT_FALSE(exchange("Ftst", smc::readCommand, 0).dropConnection);
    EXPECT_FALSE(exchange("F0Md", smc::writeCommand, 0).dropConnection);
    const auto lost = exchange("Ftst", smc::writeCommand, 1);
    EXPECT_TRUE(lost.dropConnection);
    EXPECT_TRUE(lost.output.empty());
    EXPECT_FALSE(exchange("Ftst", smc::readCommand, 0).dropConnection);
    // The write whose reply was lost took effect.
    EXPECT_EQ(readByte("Ftst"), 1);
}

// The describing text is canonical, so each text here is already in that form: no "times" where
// the fault has no count, and the float offset written with all its digits, as -0.100000001.
TEST(DeviceFaultTextTest, EveryFormDescribesItselfInTheTextThatParsesBackToIt) {
    for (const char* text : {
             "result F0Tg info 0x42 times 2",
             "result * * 0x84",
             "result F1Tg write 0x87 apply",
             "metadata F0Tg 4 flt_ 0xD0 times 1",
             "value F0Mn 1349.5",
             "value FNum 3",
             "value F0Ac nan",
             "mode-not-sticking * times 99",
             "target-offset 0 -0.100000001",
             "tachometer-stuck 1",
             "tachometer-slow * 4",
             "restoration ignored",
             "restoration delayed 2.5",
             "transport drop times 1",
             "transport drop-reply",
             "transport short",
             "transport delay 250",
             "transport return-code 0xE00002BC",
             "transport drop Ftst write times 1",
             "transport delay 3000 * read",
             "transport return-code 0xE00002BC F0Md *",
         }) {
        EXPECT_EQ(describe(parsed(text)), text);
    }
}

// Each row breaks one rule of the fault grammar, such as a missing word, an unknown command, a
// five-letter key, a byte value above 255, a fractional count or value, or a fan index past the
// second fan; the test checks only that a message comes back instead of a fault.
TEST(DeviceFaultTextTest, MalformedFaultsAreRefusedWithAReason) {
    const std::vector<std::vector<std::string>> rows{
        {},
        {"result", "F0Tg", "info"},
        {"result", "F0Tg", "erase", "0x42"},
        {"result", "F0Tg", "info", "0x142"},
        {"result", "F0Tgx", "info", "0x42"},
        {"metadata", "F0Tg", "4", "flt_"},
        {"value", "F9Ac", "1"},
        {"value", "FNum", "256"},
        {"value", "FNum", "1.5"},
        {"value", "F0Mn", "many"},
        {"mode-not-sticking", "2"},
        {"target-offset", "0", "inf"},
        {"tachometer-stuck", "0", "times", "2"},
        {"tachometer-slow", "0", "0.5"},
        {"restoration", "delayed", "-1"},
        {"transport", "return-code", "0"},
        {"transport", "delay", "forever"},
        {"transport", "drop", "times", "0"},
        {"transport", "drop", "Ftst"},
        {"transport", "drop-reply", "Ftst", "erase"},
        {"transport", "delay", "100", "F0Tgx", "write"},
        {"explode"},
    };
    for (const auto& row : rows) {
        const auto result = parseDeviceFault(row);
        EXPECT_TRUE(std::holds_alternative<std::string>(result)) << (row.empty() ? "" : row[0]);
    }
}

} // namespace
} // namespace orvella::virtualmac::testing
