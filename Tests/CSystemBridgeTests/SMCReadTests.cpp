// Fan-controller reads: the value decoding by table, and the key tables and fans against the device model.
#include <CSystemBridge/CSystemBridge.h>
#include <CSystemBridge/SMCValueDecoding.hpp>
#include <SMCExchange/SMCCallStructure.hpp>
#include <Support/SystemBridgeTest.hpp>
#include <cmath>
#include <vector>

namespace orvella::test {
namespace {

using bridge::decodeSMCValue;
using smc::fourCharCode;

// The size argument, not the vector's length, bounds the decoding, so "too few bytes" and "ui32 of
// 3" fail even with the bytes present. fp2e decodes like fpe2, and a flt type ending in NUL
// instead of a space is still flt. For flt, a plausible little-endian reading wins, then the
// big-endian one, and if neither is plausible the result is empty.
TEST(SMCValueDecoding, EveryTypeByTable) {
    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
        std::uint32_t size;
        std::optional<double> expected;
    } cases[] = {
        {"sp78 negative", fourCharCode("sp78"), {0xFF, 0x80}, 2, -0.5},
        {"sp78 warm", fourCharCode("sp78"), {0x2A, 0x80}, 2, 42.5},
        {"fpe2", fourCharCode("fpe2"), {0x1F, 0x40}, 2, 2000.0},
        {"fp2e scales as fpe2", fourCharCode("fp2e"), {0x1F, 0x40}, 2, 2000.0},
        {"ui8", fourCharCode("ui8 "), {0xFE}, 1, 254.0},
        {"ui16", fourCharCode("ui16"), {0x12, 0x34}, 2, 4660.0},
        {"ui32", fourCharCode("ui32"), {0x01, 0x00, 0x00, 0x02}, 4, 16777218.0},
        {"flt little-endian", fourCharCode("flt "), {0x00, 0x00, 0x7A, 0x44}, 4, 1000.0},
        {"flt with a NUL", 0x666C7400u, {0x00, 0x00, 0x7A, 0x44}, 4, 1000.0},
        {"too few bytes", fourCharCode("sp78"), {0xFF, 0x80}, 1, std::nullopt},
        {"ui32 of 3", fourCharCode("ui32"), {1, 2, 3, 4}, 3, std::nullopt},
        {"unknown type", fourCharCode("ch8*"), {1, 2}, 2, std::nullopt},
        {"flt neither way", fourCharCode("flt "), {0x7F, 0x80, 0x80, 0x7F}, 4, std::nullopt},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(decodeSMCValue(entry.type, entry.bytes, entry.size), entry.expected) << entry.name;
    }
    // Too large little-endian (about 1000100): the big-endian reading, about 42.61, is taken.
    const std::vector<std::uint8_t> swapped{0x42, 0x2A, 0x74, 0x49};
    EXPECT_NEAR(*decodeSMCValue(fourCharCode("flt "), swapped, 4), 42.61, 0.01);
    // A tiny little-endian reading is plausible, so it wins over the big-endian 42.5.
    const std::vector<std::uint8_t> tiny{0x42, 0x2A, 0x00, 0x00};
    const auto value = *decodeSMCValue(fourCharCode("flt "), tiny, 4);
    EXPECT_GT(value, 0.0);
    EXPECT_LT(value, 1e-30);
}

class SMCRead : public BridgeTest {
protected:
    // A negative count is recorded as a test failure and then read as an empty list.
    std::vector<OVSMCNumericReading> temperatures(int32_t generation, int32_t capacity = 96) {
        std::vector<OVSMCNumericReading> readings(static_cast<std::size_t>(capacity));
        const auto count =
            ov_smc_copy_temperature_readings_for_generation(readings.data(), capacity, generation);
        EXPECT_GE(count, 0);
        readings.resize(static_cast<std::size_t>(std::max(count, 0)));
        return readings;
    }
    static std::vector<std::string> keys(const std::vector<OVSMCNumericReading>& readings) {
        std::vector<std::string> result;
        for (const auto& reading : readings) {
            result.emplace_back(reading.key);
        }
        return result;
    }
    // When times is given, the fault applies to that many calls; the transport test shows a count
    // of 1 failing just the next call.
    template <typename Effect> void inject(Effect effect, std::optional<std::uint32_t> times = std::nullopt) {
        model_->inject(virtualmac::DeviceFault{.effect = std::move(effect), .remaining = times});
    }
};

// The expected key order for generation 4. Generation 6 reads its first 8 keys and generation 3
// its first 10.
const std::vector<std::string> m4Cell{"TaLP", "TaRF", "TH0x", "TB0T", "TB1T", "TB2T", "TW0P", "Ts0P", "Te05",
                                      "Te0S", "Te09", "Te0H", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y",
                                      "Tp0b", "Tp0e", "Tg0G", "Tg0H", "Tg1U", "Tg1k", "Tg0K", "Tg0L", "Tg0d",
                                      "Tg0e", "Tg0j", "Tg0k", "Tm0p", "Tm1p", "Tm2p"};

// Readings are kept only strictly between -20 and 130, as the next test shows for both bounds.
TEST_F(SMCRead, TemperatureTablesByGeneration) {
    startDevice();
    const auto m4 = temperatures(4);
    EXPECT_EQ(keys(m4), m4Cell);
    for (const auto& reading : m4) {
        EXPECT_STREQ(reading.data_type, "flt ");
        EXPECT_GT(reading.value, -20.0);
        EXPECT_LT(reading.value, 130.0);
    }
    // Every table: the Intel keys are absent and the shared ones are read once, at their first place.
    EXPECT_EQ(keys(temperatures(0)),
              (std::vector<std::string>{
                  "Ts0P", "TB0T", "TB1T", "TB2T", "TW0P", "TaLP", "TaRF", "TH0x", "Tp09", "Tp01", "Tp05",
                  "Tp0D", "Tp0b", "Tg0L", "Tg0j", "Te05", "Te0S", "Te09", "Te0H", "Tp0V", "Tp0Y", "Tp0e",
                  "Tg0G", "Tg0H", "Tg1U", "Tg1k", "Tg0K", "Tg0d", "Tg0e", "Tg0k", "Tm0p", "Tm1p", "Tm2p"}));
    // Generation -1 reads only the five keys that begin the generation 0 list.
    EXPECT_EQ(keys(temperatures(-1)), (std::vector<std::string>{"Ts0P", "TB0T", "TB1T", "TB2T", "TW0P"}));
    EXPECT_EQ(keys(temperatures(6)), std::vector<std::string>(m4Cell.begin(), m4Cell.begin() + 8));
    EXPECT_EQ(keys(temperatures(3)), std::vector<std::string>(m4Cell.begin(), m4Cell.begin() + 10));
    // The capacity stops the pass however many keys remain.
    EXPECT_EQ(keys(temperatures(0, 3)), (std::vector<std::string>{"Ts0P", "TB0T", "TB1T"}));
    OVSMCNumericReading reading{};
    // The call without a generation starts with Ts0P, the same first key as generation 0.
    EXPECT_EQ(ov_smc_copy_temperature_readings(&reading, 1), 1);
    EXPECT_STREQ(reading.key, "Ts0P");
}

TEST_F(SMCRead, ImplausibleAndUnreadableKeysAreLeftOut) {
    startDevice();
    // bit_cast gives the float's bytes in the host's own order, which is what the model is given
    // for the key.
    const auto floatBytes = [](float value) {
        const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(value);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // 130.0 and -20.0 sit exactly on the bounds and are dropped; 129.9 just inside is kept.
    inject(virtualmac::ValueFault{fourCharCode("TaLP"), floatBytes(130.0f)});
    inject(virtualmac::ValueFault{fourCharCode("TaRF"), floatBytes(-20.0f)});
    inject(virtualmac::ValueFault{fourCharCode("TH0x"), floatBytes(129.9f)});
    // A declared size of 0 or 33 makes the key unreadable, both in the table pass and in a single
    // read.
    inject(virtualmac::MetadataFault{fourCharCode("TB0T"), 0, fourCharCode("flt "), 0x80});
    inject(virtualmac::MetadataFault{fourCharCode("TB1T"), 33, fourCharCode("flt "), 0x80});
    inject(virtualmac::ResultFault{
        .key = fourCharCode("TB2T"), .command = smc::readCommand, .result = 0x84, .applyWrite = false});
    // Of generation 6's eight keys, only TH0x, TW0P and Ts0P survive the six faults.
    const auto readings = temperatures(6);
    EXPECT_EQ(keys(readings), (std::vector<std::string>{"TH0x", "TW0P", "Ts0P"}));
    EXPECT_NEAR(readings[0].value, 129.9, 1e-4);

    OVSMCNumericReading reading{};
    EXPECT_EQ(ov_smc_read_numeric("TB0T", &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("TB1T", &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("Zzzz", &reading), -1); // not found
}

// The three outputs are parallel arrays, one entry per fan. The fan count comes from FNum, here 2,
// and is capped by the capacity.
TEST_F(SMCRead, FansAndTheirBounds) {
    startDevice();
    OVSMCNumericReading actual[20]{}, minimum[20]{}, maximum[20]{};
    ASSERT_EQ(ov_smc_copy_fan_readings(actual, minimum, maximum, 20), 2);
    EXPECT_STREQ(actual[0].key, "F0Ac");
    EXPECT_STREQ(actual[1].key, "F1Ac");
    EXPECT_STREQ(minimum[1].key, "F1Mn");
    EXPECT_EQ(minimum[0].value, 1350.0);
    EXPECT_EQ(maximum[0].value, 5777.0);
    EXPECT_STREQ(maximum[0].data_type, "flt ");
    EXPECT_EQ(ov_smc_copy_fan_readings(actual, minimum, maximum, 1), 1);

    // Fan 0 does not answer: the outputs close up and fan 1 keeps its key. A bound that does not read
    // stays all zero.
    inject(virtualmac::ResultFault{
        .key = fourCharCode("F0Ac"), .command = std::nullopt, .result = 0x84, .applyWrite = false});
    inject(virtualmac::ResultFault{
        .key = fourCharCode("F1Mx"), .command = std::nullopt, .result = 0x84, .applyWrite = false});
    OVSMCNumericReading fresh[3][2]{};
    // Fan 0 is skipped, so fan 1 moves to index 0 in all three arrays, while its maximum, which
    // failed, stays zeroed.
    ASSERT_EQ(ov_smc_copy_fan_readings(fresh[0], fresh[1], fresh[2], 2), 1);
    EXPECT_STREQ(fresh[0][0].key, "F1Ac");
    EXPECT_STREQ(fresh[1][0].key, "F1Mn");
    EXPECT_STREQ(fresh[2][0].key, "");
    EXPECT_EQ(fresh[2][0].value, 0.0);

    OVSMCNumericReading count{};
    ASSERT_EQ(ov_smc_read_numeric("FNum", &count), 0);
    EXPECT_STREQ(count.key, "FNum");
    EXPECT_STREQ(count.data_type, "ui8 ");
    EXPECT_EQ(count.value, 2.0);
}

TEST_F(SMCRead, TransportFaultsFailOnlyTheirCall) {
    startDevice();
    using Transport = virtualmac::TransportFault;
    inject(
        Transport{.kind = Transport::Kind::returnCode, .returnCode = static_cast<std::int32_t>(0xE00002BC)},
        1);
    inject(Transport{.kind = Transport::Kind::shortReply}, 1);
    // The first key fails on the return code, the second on the short reply; the rest still read.
    EXPECT_EQ(keys(temperatures(6)), std::vector<std::string>(m4Cell.begin() + 2, m4Cell.begin() + 8));
    // The dropped reply fails one call only; the next read of the same key succeeds.
    inject(Transport{.kind = Transport::Kind::drop}, 1);
    OVSMCNumericReading reading{};
    EXPECT_EQ(ov_smc_read_numeric("FNum", &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("FNum", &reading), 0);
}

TEST_F(SMCRead, ArgumentsAreCheckedBeforeTheControllerAndItsAbsenceIsReported) {
    OVSMCNumericReading reading{};
    // Nothing listens: a -1 here means the controller was never asked.
    EXPECT_EQ(ov_smc_read_numeric("FNu", &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("FNumb", &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("FNum", nullptr), -1);
    EXPECT_EQ(ov_smc_read_numeric(nullptr, &reading), -1);
    EXPECT_EQ(ov_smc_read_numeric("FNum", &reading), -2);
    EXPECT_EQ(ov_smc_copy_temperature_readings_for_generation(nullptr, 4, 4), -1);
    EXPECT_EQ(ov_smc_copy_temperature_readings_for_generation(&reading, 0, 4), -1);
    EXPECT_EQ(ov_smc_copy_temperature_readings_for_generation(&reading, 1, 4), -2);
    EXPECT_EQ(ov_smc_copy_fan_readings(&reading, &reading, nullptr, 1), -1);
    EXPECT_EQ(ov_smc_copy_fan_readings(&reading, &reading, &reading, 0), -1);
    EXPECT_EQ(ov_smc_copy_fan_readings(&reading, &reading, &reading, 1), -2);
    // None of the failing calls left a key in the reading.
    EXPECT_STREQ(reading.key, "");
}

} // namespace
} // namespace orvella::test
