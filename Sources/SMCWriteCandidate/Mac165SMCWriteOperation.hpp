// The four writes the helper makes to the fan controller, and their encoded form.
#pragma once

#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <SMCWriteCandidate/Mac165SMCRegister.hpp>
#include <cstdint>
#include <variant>
#include <vector>

namespace orvella {

// A write held as a tagged value: the nested structs are the variant's cases, the static functions
// build each case, and the defaulted == compares both the case and its fields.
struct Mac165SMCWriteOperation {
    // Force-test: 1 lets the fans be set by hand, 0 gives both back to the system.
    struct SetForceTest {
        bool enabled = false;
        friend bool operator==(const SetForceTest&, const SetForceTest&) = default;
    };
    // The mode of one fan; encodedWrite sends 1 for manual and 0 for any other mode.
    struct SetMode {
        Mac165FanChannel channel = Mac165FanChannel::fan0;
        Mac165FanMode mode = Mac165FanMode::automatic;
        friend bool operator==(const SetMode&, const SetMode&) = default;
    };
    struct SetTarget {
        Mac165FanChannel channel = Mac165FanChannel::fan0;
        // An rpm of 0 is accepted here and encodes to the same four zero bytes as ClearTarget.
        std::uint16_t rpm = 0;
        friend bool operator==(const SetTarget&, const SetTarget&) = default;
    };
    struct ClearTarget {
        Mac165FanChannel channel = Mac165FanChannel::fan0;
        friend bool operator==(const ClearTarget&, const ClearTarget&) = default;
    };
    using Value = std::variant<SetForceTest, SetMode, SetTarget, ClearTarget>;

    static constexpr Mac165SMCWriteOperation setForceTest(bool enabled) { return {SetForceTest{enabled}}; }
    static constexpr Mac165SMCWriteOperation setMode(Mac165FanChannel channel, Mac165FanMode mode) {
        return {SetMode{channel, mode}};
    }
    static constexpr Mac165SMCWriteOperation setTarget(Mac165FanChannel channel, std::uint16_t rpm) {
        return {SetTarget{channel, rpm}};
    }
    static constexpr Mac165SMCWriteOperation clearTarget(Mac165FanChannel channel) {
        return {ClearTarget{channel}};
    }

    Value value;
    friend bool operator==(const Mac165SMCWriteOperation&, const Mac165SMCWriteOperation&) = default;
};

// What encodedWrite produces: the target register and its value bytes, one byte for byte registers
// and four for float ones. A default-built value names forceTest and has no bytes.
struct Mac165EncodedWrite {
    Mac165SMCRegister reg = Mac165SMCRegister::forceTest;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Mac165EncodedWrite&, const Mac165EncodedWrite&) = default;
};

} // namespace orvella
