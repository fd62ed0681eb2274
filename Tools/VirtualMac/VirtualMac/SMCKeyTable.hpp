// Every key the virtual device serves, with the metadata its key-information command reports.
#pragma once

#include <SMCExchange/SMCCallStructure.hpp>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvella::virtualmac {

inline constexpr std::uint32_t unsignedInteger8Type = smc::fourCharCode("ui8 ");
inline constexpr std::uint32_t float32Type = smc::fourCharCode("flt ");

// Fan speed bounds the device reports, in rpm.
inline constexpr float fanMinimumRPM = 1350.0f;
inline constexpr float fanMaximumRPM = 5777.0f;

enum class KeyRole {
    fanCount,
    forceTest,
    fanActual,
    fanMinimum,
    fanMaximum,
    fanTarget,
    fanMode,
    temperature
};

struct KeyDefinition {
    std::uint32_t code;
    std::uint32_t size;
    std::uint32_t type;
    std::uint8_t attributes;
    bool writable;
    KeyRole role;
    int index; // the fan (0 or 1) of a fan key, the sensor of a temperature key, else 0
};

// How a temperature sensor follows the die: ambient + (die - ambient) x gain + offset.
struct SensorDefinition {
    std::string_view key;
    double gain;
    double offset;
};

// The twelve fan registers, then one key per sensor.
std::span<const KeyDefinition> keyTable();
// The sensors of the M4 tables and the common Apple-silicon table, in the order the agent reads them.
std::span<const SensorDefinition> sensorTable();
// nullptr for a key the device does not have.
const KeyDefinition* findKey(std::uint32_t code);

} // namespace orvella::virtualmac
