// The twelve fan registers of the Mac16,5 and the key information the controller must report for each.
#pragma once

#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <array>
#include <cstdint>
#include <string_view>

namespace orvella {

// The two value formats a fan register can have; byteCount and typeCode give each one's size and
// its type code, and the table below gives one to each register.
enum class Mac165SMCDataFormat : std::uint8_t { unsignedInteger8, littleEndianFloat32 };

constexpr std::uint32_t byteCount(Mac165SMCDataFormat format) {
    // Only unsignedInteger8 gives 1; the float format gives 4, which is the size validate and the
    // test transport expect for the float registers.
    return format == Mac165SMCDataFormat::unsignedInteger8 ? 1 : 4;
}

// "ui8 " is 0x75693820, "flt " is 0x666c7420.
constexpr std::uint32_t typeCode(Mac165SMCDataFormat format) {
    // The code a key-information reply's dataType is compared with, as the test transport does
    // against format(reg).
    return format == Mac165SMCDataFormat::unsignedInteger8 ? smc::fourCharCode("ui8 ")
                                                           : smc::fourCharCode("flt ");
}

// The order of these cases is the row order of mac165SMCRegisterTable, and the static_assert below
// checks it, so adding or moving a case means adding or moving its row at the same index.
enum class Mac165SMCRegister : std::uint8_t {
    fanCount,
    fan0Actual,
    fan0Minimum,
    fan0Maximum,
    fan0Target,
    fan0Mode,
    fan1Actual,
    fan1Minimum,
    fan1Maximum,
    fan1Target,
    fan1Mode,
    forceTest,
};

// One table row: the register, its four-character key, its value format, and the attribute byte
// that validate and the test transport require a reply to report for it.
struct Mac165SMCRegisterInfo {
    Mac165SMCRegister reg;
    std::string_view key;
    Mac165SMCDataFormat format;
    std::uint8_t attributes;
};

// Twelve rows, one for each case, each at the index of its case's underlying value.
inline constexpr std::array<Mac165SMCRegisterInfo, 12> mac165SMCRegisterTable{{
    {Mac165SMCRegister::fanCount, "FNum", Mac165SMCDataFormat::unsignedInteger8, 0x80},
    {Mac165SMCRegister::fan0Actual, "F0Ac", Mac165SMCDataFormat::littleEndianFloat32, 0x84},
    {Mac165SMCRegister::fan0Minimum, "F0Mn", Mac165SMCDataFormat::littleEndianFloat32, 0x84},
    {Mac165SMCRegister::fan0Maximum, "F0Mx", Mac165SMCDataFormat::littleEndianFloat32, 0x85},
    {Mac165SMCRegister::fan0Target, "F0Tg", Mac165SMCDataFormat::littleEndianFloat32, 0xD4},
    {Mac165SMCRegister::fan0Mode, "F0Md", Mac165SMCDataFormat::unsignedInteger8, 0xD0},
    {Mac165SMCRegister::fan1Actual, "F1Ac", Mac165SMCDataFormat::littleEndianFloat32, 0x84},
    {Mac165SMCRegister::fan1Minimum, "F1Mn", Mac165SMCDataFormat::littleEndianFloat32, 0x84},
    {Mac165SMCRegister::fan1Maximum, "F1Mx", Mac165SMCDataFormat::littleEndianFloat32, 0x85},
    {Mac165SMCRegister::fan1Target, "F1Tg", Mac165SMCDataFormat::littleEndianFloat32, 0xD4},
    {Mac165SMCRegister::fan1Mode, "F1Md", Mac165SMCDataFormat::unsignedInteger8, 0xD0},
    {Mac165SMCRegister::forceTest, "Ftst", Mac165SMCDataFormat::unsignedInteger8, 0xD0},
}};

// The table is indexed by the case, so every look-up below is one step.
static_assert([] {
    for (std::size_t i = 0; i < mac165SMCRegisterTable.size(); ++i) {
        // Row i must hold the case whose value is i; for example, row 5 must be fan0Mode. A row
        // out of place makes the lambda return false and stops the build.
        if (static_cast<std::size_t>(mac165SMCRegisterTable[i].reg) != i) {
            return false;
        }
    }
    return true;
}());

// Every register in case order, copied from the table at compile time so that the list and the
// table always agree.
inline constexpr std::array<Mac165SMCRegister, 12> allMac165SMCRegisters = [] {
    std::array<Mac165SMCRegister, 12> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = mac165SMCRegisterTable[i].reg;
    }
    return all;
}();

constexpr const Mac165SMCRegisterInfo& info(Mac165SMCRegister reg) {
    // A direct index with no search, correct for each of the twelve cases because of the
    // static_assert above.
    return mac165SMCRegisterTable[static_cast<std::size_t>(reg)];
}
constexpr std::string_view key(Mac165SMCRegister reg) {
    return info(reg).key;
}
constexpr std::uint32_t keyCode(Mac165SMCRegister reg) {
    // Packs the key text into the 32-bit code that the SMC calls carry.
    return smc::fourCharCode(info(reg).key);
}
constexpr Mac165SMCDataFormat format(Mac165SMCRegister reg) {
    return info(reg).format;
}
constexpr std::uint32_t size(Mac165SMCRegister reg) {
    // One byte for fanCount, the mode registers and forceTest; four bytes for the actual, minimum,
    // maximum and target registers.
    return byteCount(info(reg).format);
}
constexpr std::uint8_t attributes(Mac165SMCRegister reg) {
    return info(reg).attributes;
}
constexpr bool isFloatRegister(Mac165SMCRegister reg) {
    return info(reg).format == Mac165SMCDataFormat::littleEndianFloat32;
}

constexpr Mac165SMCRegister actualRegister(Mac165FanChannel channel) {
    // Each channel helper maps fan0 to its fan0 register and every other channel to the fan1
    // register.
    return channel == Mac165FanChannel::fan0 ? Mac165SMCRegister::fan0Actual : Mac165SMCRegister::fan1Actual;
}
constexpr Mac165SMCRegister minimumRegister(Mac165FanChannel channel) {
    return channel == Mac165FanChannel::fan0 ? Mac165SMCRegister::fan0Minimum
                                             : Mac165SMCRegister::fan1Minimum;
}
constexpr Mac165SMCRegister maximumRegister(Mac165FanChannel channel) {
    return channel == Mac165FanChannel::fan0 ? Mac165SMCRegister::fan0Maximum
                                             : Mac165SMCRegister::fan1Maximum;
}
constexpr Mac165SMCRegister targetRegister(Mac165FanChannel channel) {
    return channel == Mac165FanChannel::fan0 ? Mac165SMCRegister::fan0Target : Mac165SMCRegister::fan1Target;
}
constexpr Mac165SMCRegister modeRegister(Mac165FanChannel channel) {
    return channel == Mac165FanChannel::fan0 ? Mac165SMCRegister::fan0Mode : Mac165SMCRegister::fan1Mode;
}

} // namespace orvella
