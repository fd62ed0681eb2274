// Numeric reads of the fan controller: single keys, the temperature key tables and the fans.
#include <CSystemBridge/CSystemBridge.h>
#include <CSystemBridge/DeviceLink.hpp>
#include <CSystemBridge/SMCValueDecoding.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::bridge {
namespace {

using KeyTable = std::span<const std::string_view>;

// Each table is read in array order, and a key already stored from an earlier table is skipped.
// TB0T, for example, appears both here and in appleCommonKeys but is read only once when both
// tables are chosen.
constexpr std::array<std::string_view, 27> intelKeys{"TA0P", "TA1P", "TC0D", "TC0E", "TC0F", "TC0H", "TC0P",
                                                     "TCAD", "TC0C", "TG0D", "TG0H", "TG0P", "Tm0P", "Ts0P",
                                                     "TB0T", "TB1T", "TB2T", "TW0P", "TL0P", "TH0A", "TH0B",
                                                     "TH0C", "TTLD", "TTRD", "TN0D", "TN0H", "TN0P"};
constexpr std::array<std::string_view, 8> appleCommonKeys{"TaLP", "TaRF", "TH0x", "TB0T",
                                                          "TB1T", "TB2T", "TW0P", "Ts0P"};
// The five generation tables, in order; generationTables below indexes them as generation - 1.
constexpr std::array<std::string_view, 18> m1Keys{"Tp09", "Tp0T", "Tp01", "Tp05", "Tp0D", "Tp0H",
                                                  "Tp0L", "Tp0P", "Tp0X", "Tp0b", "Tg05", "Tg0D",
                                                  "Tg0L", "Tg0T", "Tm02", "Tm06", "Tm08", "Tm09"};
constexpr std::array<std::string_view, 14> m2Keys{"Tp1h", "Tp1t", "Tp1p", "Tp1l", "Tp01", "Tp05", "Tp09",
                                                  "Tp0D", "Tp0X", "Tp0b", "Tp0f", "Tp0j", "Tg0f", "Tg0j"};
constexpr std::array<std::string_view, 24> m3Keys{
    "Te05", "Te0L", "Te0P", "Te0S", "Tf04", "Tf09", "Tf0A", "Tf0B", "Tf0D", "Tf0E", "Tf44", "Tf49",
    "Tf4A", "Tf4B", "Tf4D", "Tf4E", "Tf14", "Tf18", "Tf19", "Tf1A", "Tf24", "Tf28", "Tf29", "Tf2A"};
constexpr std::array<std::string_view, 25> m4Keys{
    "Te05", "Te0S", "Te09", "Te0H", "Tp01", "Tp05", "Tp09", "Tp0D", "Tp0V", "Tp0Y", "Tp0b", "Tp0e", "Tg0G",
    "Tg0H", "Tg1U", "Tg1k", "Tg0K", "Tg0L", "Tg0d", "Tg0e", "Tg0j", "Tg0k", "Tm0p", "Tm1p", "Tm2p"};
constexpr std::array<std::string_view, 26> m5Keys{
    "Tp00", "Tp04", "Tp08", "Tp0C", "Tp0G", "Tp0K", "Tp0O", "Tp0R", "Tp0U", "Tp0X", "Tp0a", "Tp0d", "Tp0g",
    "Tp0j", "Tp0m", "Tp0p", "Tp0u", "Tp0y", "Tg0U", "Tg0X", "Tg0d", "Tg0g", "Tg0j", "Tg1Y", "Tg1c", "Tg1g"};

// A connection to the controller, opened by every exported function for its own keys.
std::optional<DeviceLink> smcOpen() {
    // Each exported call opens its own connection and drops it on return. An empty optional
    // becomes the -2 result.
    return DeviceLink::connect(deviceSocket("smc.sock"));
}

// One structure call; fails on a transport fault or a non-zero result byte.
bool smcCall(DeviceLink& connection, const smc::SMCCallStructure& input, smc::SMCCallStructure& output) {
    // Output is cleared before the call, so fields the transport leaves unset read as zero and not
    // as leftovers from an earlier use.
    output = {};
    return connection.call(input, output) && output.result == 0;
}

// Writes the code's four bytes most significant first and then a terminator, so a code built by
// fourCharCode reads back as its four characters. The destination must hold five chars.
void copyCode(char (&destination)[5], std::uint32_t code) {
    for (int index = 0; index < 4; ++index) {
        destination[index] = static_cast<char>((code >> (24 - 8 * index)) & 0xFF);
    }
    destination[4] = '\0';
}

// Key information, then the read, then the decoding.
bool readNumericConnection(DeviceLink& connection, std::string_view key, OVSMCNumericReading& reading) {
    const auto code = smc::fourCharCode(key);
    smc::SMCCallStructure information;
    // Key information supplies the data size and type. A size of zero, or one above dataCapacity,
    // is rejected before the read, so the read never asks for more bytes than the reply can hold.
    if (!smcCall(connection, {.key = code, .command = smc::keyInformationCommand}, information) ||
        information.dataSize < 1 || information.dataSize > smc::dataCapacity) {
        return false;
    }
    smc::SMCCallStructure value;
    // The read requests exactly the size that the key information reported.
    if (!smcCall(connection, {.key = code, .dataSize = information.dataSize, .command = smc::readCommand},
                 value)) {
        return false;
    }
    // Decoding follows the reported type. An unknown type or too few bytes fails here, and
    // `reading` has not yet been touched.
    const auto decoded = decodeSMCValue(information.dataType, value.data, information.dataSize);
    if (!decoded) {
        return false;
    }
    // `reading` is overwritten only after every step has succeeded; each failure path above leaves
    // it as the caller passed it.
    reading = OVSMCNumericReading{};
    copyCode(reading.key, code);
    copyCode(reading.data_type, information.dataType);
    reading.value = *decoded;
    return true;
}

// Appends from index `count` on and returns the new count, which never exceeds capacity. Readings
// already present count as seen.
int32_t appendTemperatureKeys(DeviceLink& connection, KeyTable table, OVSMCNumericReading* readings,
                              int32_t capacity, int32_t count) {
    for (const auto key : table) {
        if (count >= capacity) {
            break;
        }
        // Linear scan over the stored readings, comparing the four key bytes without the
        // terminator. A key listed in more than one chosen table therefore takes one slot.
        const bool seen = std::any_of(readings, readings + count, [&](const OVSMCNumericReading& stored) {
            return std::string_view{stored.key, 4} == key;
        });
        if (seen) {
            continue;
        }
        OVSMCNumericReading reading{};
        // Only finite values strictly between -20 and 130 are kept. A key that decodes to 130.0,
        // or fails to read, uses no slot, and the next key is tried.
        if (readNumericConnection(connection, key, reading) && std::isfinite(reading.value) &&
            reading.value > -20.0 && reading.value < 130.0) {
            readings[count++] = reading;
        }
    }
    return count;
}

} // namespace
} // namespace orvella::bridge

using namespace orvella::bridge;

extern "C" int32_t ov_smc_read_numeric(const char* key, OVSMCNumericReading* reading) {
    // strnlen with a bound of 5 accepts only keys of exactly four characters before the NUL; a
    // longer key yields 5 and is rejected.
    if (key == nullptr || reading == nullptr || ::strnlen(key, 5) != 4) {
        return -1;
    }
    auto connection = smcOpen();
    if (!connection) {
        return -2;
    }
    // Returns 0 on success, and -1 for a failed read or decode as well as for bad arguments; -2 is
    // reserved for a failed connection.
    return readNumericConnection(*connection, {key, 4}, *reading) ? 0 : -1;
}

extern "C" int32_t ov_smc_copy_temperature_readings_for_generation(OVSMCNumericReading* readings,
                                                                   int32_t capacity, int32_t generation) {
    if (readings == nullptr || capacity < 1) {
        return -1;
    }
    auto connection = smcOpen();
    if (!connection) {
        return -2;
    }
    // Seven slots fit the largest selection: generation 0 takes intelKeys, appleCommonKeys and the
    // five generation tables.
    KeyTable tables[7];
    std::size_t tableCount = 0;
    const KeyTable generationTables[] = {m1Keys, m2Keys, m3Keys, m4Keys, m5Keys};
    // A negative generation selects intelKeys only. Zero selects every table. Generations 1 to 5
    // select appleCommonKeys plus their own table. Any value above 5 selects appleCommonKeys
    // alone.
    if (generation < 0) {
        tables[tableCount++] = intelKeys;
    } else if (generation == 0) {
        tables[tableCount++] = intelKeys;
        tables[tableCount++] = appleCommonKeys;
        for (const auto table : generationTables) {
            tables[tableCount++] = table;
        }
    } else {
        tables[tableCount++] = appleCommonKeys;
        if (generation <= 5) {
            tables[tableCount++] = generationTables[generation - 1];
        }
    }
    int32_t count = 0;
    // The count is carried from table to table, so duplicates across tables are skipped and the
    // loop stops as soon as capacity is full.
    for (std::size_t index = 0; index < tableCount && count < capacity; ++index) {
        count = appendTemperatureKeys(*connection, tables[index], readings, capacity, count);
    }
    return count;
}

extern "C" int32_t ov_smc_copy_temperature_readings(OVSMCNumericReading* readings, int32_t capacity) {
    // Generation 0, so every table is tried.
    return ov_smc_copy_temperature_readings_for_generation(readings, capacity, 0);
}

// Three parallel arrays: entry i in each belongs to the same fan. The return value is the number
// of entries filled.
extern "C" int32_t ov_smc_copy_fan_readings(OVSMCNumericReading* actual, OVSMCNumericReading* minimum,
                                            OVSMCNumericReading* maximum, int32_t capacity) {
    if (actual == nullptr || minimum == nullptr || maximum == nullptr || capacity < 1) {
        return -1;
    }
    auto connection = smcOpen();
    if (!connection) {
        return -2;
    }
    // At most ten fans, because the fan number is a single digit from '0' to '9' in the key.
    const int32_t fans = capacity < 10 ? capacity : 10;
    int32_t count = 0;
    for (int32_t fan = 0; fan < fans; ++fan) {
        const char digit = static_cast<char>('0' + fan);
        const char actualKey[4] = {'F', digit, 'A', 'c'};
        const char minimumKey[4] = {'F', digit, 'M', 'n'};
        const char maximumKey[4] = {'F', digit, 'M', 'x'};
        OVSMCNumericReading readings[3]{};
        // A fan whose actual speed does not read is skipped without taking a slot. Entry indices
        // are then packed and may differ from fan numbers; the fan is identified by the stored
        // key.
        if (!readNumericConnection(*connection, {actualKey, 4}, readings[0])) {
            continue;
        }
        // A bound that does not read stays an all-zero reading.
        if (!readNumericConnection(*connection, {minimumKey, 4}, readings[1])) {
            readings[1] = OVSMCNumericReading{};
        }
        if (!readNumericConnection(*connection, {maximumKey, 4}, readings[2])) {
            readings[2] = OVSMCNumericReading{};
        }
        actual[count] = readings[0];
        minimum[count] = readings[1];
        maximum[count] = readings[2];
        ++count;
    }
    return count;
}
