// The key table: fan registers with their exact metadata and the temperature sensors.
#include <VirtualMac/SMCKeyTable.hpp>
#include <array>
#include <vector>

namespace orvella::virtualmac {

namespace {

using smc::fourCharCode;

// Gains and offsets put every sensor inside the ranges a reader of these keys accepts at any load:
// battery below 80 °C, the rest between 5 and 110 °C while the die stays below 100 °C.
constexpr std::array<SensorDefinition, 33> sensors{{
    {"TaLP", 0.20, 0.0},  {"TaRF", 0.22, 0.5},  {"TH0x", 0.35, 1.0},  {"TB0T", 0.15, -2.0},
    {"TB1T", 0.14, -2.2}, {"TB2T", 0.16, -1.8}, {"TW0P", 0.30, 2.0},  {"Ts0P", 0.25, 1.0},
    {"Te05", 0.85, 0.0},  {"Te0S", 0.86, -0.4}, {"Te09", 0.84, 0.3},  {"Te0H", 0.85, -0.2},
    {"Tp01", 1.00, 0.0},  {"Tp05", 1.00, 0.8},  {"Tp09", 0.99, -0.5}, {"Tp0D", 1.01, 0.4},
    {"Tp0V", 0.98, 1.2},  {"Tp0Y", 1.00, -0.8}, {"Tp0b", 0.99, 0.6},  {"Tp0e", 1.01, -0.3},
    {"Tg0G", 0.75, 0.0},  {"Tg0H", 0.76, 0.5},  {"Tg1U", 0.74, -0.5}, {"Tg1k", 0.75, 0.9},
    {"Tg0K", 0.77, -0.2}, {"Tg0L", 0.73, 0.3},  {"Tg0d", 0.75, -0.7}, {"Tg0e", 0.76, 0.2},
    {"Tg0j", 0.74, 0.6},  {"Tg0k", 0.75, -0.4}, {"Tm0p", 0.60, 0.0},  {"Tm1p", 0.61, 0.4},
    {"Tm2p", 0.59, -0.4},
}};

// The order is fixed: the fan count, then five registers for each of fans 0 and 1, then the
// force-test key, then one key per sensor. That gives 1 + 10 + 1 + 33 = 45 entries, the first
// twelve being the fan registers.
std::vector<KeyDefinition> makeKeys() {
    std::vector<KeyDefinition> keys{
        {fourCharCode("FNum"), 1, unsignedInteger8Type, 0x80, false, KeyRole::fanCount, 0},
    };
    for (int fan = 0; fan < 2; ++fan) {
        // The fan number becomes the second character of each name: fan 1 with suffix "Mx" gives
        // "F1Mx".
        const char digit = static_cast<char>('0' + fan);
        const auto key = [digit](const char* suffix) {
            return fourCharCode(std::string{'F', digit, suffix[0], suffix[1]});
        };
        keys.push_back({key("Ac"), 4, float32Type, 0x84, false, KeyRole::fanActual, fan});
        keys.push_back({key("Mn"), 4, float32Type, 0x84, false, KeyRole::fanMinimum, fan});
        keys.push_back({key("Mx"), 4, float32Type, 0x85, false, KeyRole::fanMaximum, fan});
        // Only the target, mode and force-test keys are marked writable, and the device answers
        // writes to any other key as not writable.
        keys.push_back({key("Tg"), 4, float32Type, 0xD4, true, KeyRole::fanTarget, fan});
        keys.push_back({key("Md"), 1, unsignedInteger8Type, 0xD0, true, KeyRole::fanMode, fan});
    }
    keys.push_back({fourCharCode("Ftst"), 1, unsignedInteger8Type, 0xD0, true, KeyRole::forceTest, 0});
    // The key's index is the sensor's position in this table, and the device reads its value by
    // that index. The two orders must therefore stay the same.
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        keys.push_back({fourCharCode(sensors[i].key), 4, float32Type, 0x80, false, KeyRole::temperature,
                        static_cast<int>(i)});
    }
    return keys;
}

// A function-local static, so the language builds it once, thread-safely, on first use. Spans and
// pointers into it stay valid for the rest of the program.
const std::vector<KeyDefinition>& keys() {
    static const std::vector<KeyDefinition> table = makeKeys();
    return table;
}

} // namespace

std::span<const KeyDefinition> keyTable() {
    return keys();
}

std::span<const SensorDefinition> sensorTable() {
    return sensors;
}

// Linear scan over all keys, returning the first match. The names in the table are all distinct,
// so at most one entry can match.
const KeyDefinition* findKey(std::uint32_t code) {
    for (const auto& key : keys()) {
        if (key.code == code) {
            return &key;
        }
    }
    return nullptr;
}

} // namespace orvella::virtualmac
