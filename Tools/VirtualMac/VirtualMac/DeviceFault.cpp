// Parsing and describing injected faults.
#include <VirtualMac/DeviceFault.hpp>
#include <VirtualMac/SMCKeyTable.hpp>
#include <VirtualMac/ThermalScript.hpp>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvella::virtualmac {

namespace {

using Words = std::vector<std::string>;

// "F0Tg", "flt_" (an underscore stands for a space) or "0x666C7420".
std::optional<std::uint32_t> parseCode(std::string_view text) {
    // The hex form must be exactly "0x" followed by eight digits, and from_chars must consume all
    // of them, so "0x666C742" or "0x666C742G" is rejected.
    if (text.size() == 10 && text.starts_with("0x")) {
        std::uint32_t code = 0;
        const auto [stop, error] = std::from_chars(text.data() + 2, text.data() + text.size(), code, 16);
        return error == std::errc{} && stop == text.data() + text.size() ? std::optional{code} : std::nullopt;
    }
    // Otherwise the code must be exactly four characters. Underscores become spaces before
    // packing, so "flt_" means "flt ".
    if (text.size() != 4) {
        return std::nullopt;
    }
    std::string spaced{text};
    for (char& character : spaced) {
        character = character == '_' ? ' ' : character;
    }
    return smc::fourCharCode(spaced);
}

// The inverse of parseCode. Spaces become underscores, and any control or non-ASCII character
// switches the whole code to the "0x%08X" form. That form parses back, whereas a partly replaced
// text would not.
std::string codeText(std::uint32_t code) {
    std::string text = smc::fourCharText(code);
    for (char& character : text) {
        if (character == ' ') {
            character = '_';
        } else if (character < 0x21 || character > 0x7E) {
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
    }
    return text;
}

// Decimal or 0x-prefixed hexadecimal, up to the maximum.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t maximum) {
    // A "0x" prefix switches to base 16. Empty text, a sign, trailing characters or overflow all
    // fail, and so does any value above maximum.
    int base = 10;
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || stop != text.data() + text.size() || value > maximum) {
        return std::nullopt;
    }
    return value;
}

// "0", "1" or "*" (both fans).
bool parseFan(std::string_view text, FanSelector& fan) {
    // "*" empties the selector, which means both fans. The out parameter is left untouched when
    // parsing fails.
    if (text == "*") {
        fan.reset();
        return true;
    }
    if (text == "0" || text == "1") {
        // Converts '0' or '1' to 0 or 1.
        fan = text[0] - '0';
        return true;
    }
    return false;
}

std::string fanText(const FanSelector& fan) {
    return fan ? std::to_string(*fan) : "*";
}

std::string hexByte(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// For "*" it sets any and returns a placeholder 0, which tells "any command" apart from a parse
// failure (nullopt). Callers must check any before using the value.
std::optional<std::uint8_t> parseCommand(std::string_view text, bool& any) {
    any = text == "*";
    if (any) {
        return std::uint8_t{0};
    }
    if (text == "info") {
        return smc::keyInformationCommand;
    }
    if (text == "read") {
        return smc::readCommand;
    }
    if (text == "write") {
        return smc::writeCommand;
    }
    return std::nullopt;
}

std::string commandText(std::uint8_t command) {
    switch (command) {
    case smc::keyInformationCommand:
        return "info";
    case smc::readCommand:
        return "read";
    case smc::writeCommand:
        return "write";
    default:
        return hexByte(command);
    }
}

std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

struct Arguments {
    Words words; // without a trailing "times <n>"
    std::optional<std::uint32_t> times;
    bool timesMalformed = false;
};

// Strips a trailing "times <n>" pair, where n is 1..1000000000 in decimal or hex. So
// ["value","F0Tg","1200","times","3"] leaves ["value","F0Tg","1200"] with times 3. The pair is
// removed even when n is 0 or unparsable, and timesMalformed reports that case.
Arguments splitTimes(const Words& words) {
    Arguments arguments{words, std::nullopt};
    if (arguments.words.size() >= 2 && arguments.words[arguments.words.size() - 2] == "times") {
        const auto count = parseUnsigned(arguments.words.back(), 1'000'000'000);
        if (!count || *count == 0) {
            arguments.timesMalformed = true;
        } else {
            arguments.times = static_cast<std::uint32_t>(*count);
        }
        arguments.words.resize(arguments.words.size() - 2);
    }
    return arguments;
}

// A one-byte key stores the value truncated to a byte. Any other key stores it as a 32-bit float
// in little-endian byte order, so 1.0 (bits 0x3F800000) becomes 00 00 80 3F.
std::vector<std::uint8_t> valueBytes(const KeyDefinition& key, double value) {
    if (key.type == unsignedInteger8Type) {
        return {static_cast<std::uint8_t>(value)};
    }
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// Reverses valueBytes so describe prints the number that was typed. A single byte reads as an
// integer; otherwise up to four bytes are assembled little-endian and reinterpreted as a float.
double bytesValue(const ValueFault& fault) {
    if (fault.bytes.size() == 1) {
        return fault.bytes[0];
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 && i < fault.bytes.size(); ++i) {
        bits |= static_cast<std::uint32_t>(fault.bytes[i]) << (8 * i);
    }
    return std::bit_cast<float>(bits);
}

using Parsed = std::variant<DeviceFault, std::string>;

// transport <drop | drop-reply | short | delay <ms> | return-code <code>> [<key or *> <command or *>]
Parsed parseTransport(const Words& w, std::optional<std::uint32_t> times) {
    // next marks where the optional key and command words start: index 2 after a bare kind, index
    // 3 after a kind that takes an argument.
    TransportFault effect;
    std::size_t next = 2;
    if (w[1] == "drop" || w[1] == "drop-reply" || w[1] == "short") {
        effect.kind = w[1] == "drop"         ? TransportFault::Kind::drop
                      : w[1] == "drop-reply" ? TransportFault::Kind::dropReply
                                             : TransportFault::Kind::shortReply;
    } else if (w[1] == "delay" && w.size() >= 3) {
        const auto milliseconds = parseUnsigned(w[2], 600'000);
        if (!milliseconds) {
            return "the delay is a number of milliseconds up to 600000";
        }
        effect.kind = TransportFault::Kind::delay;
        // Converts milliseconds to nanoseconds. The 600000 ms limit gives at most 6e14 ns.
        effect.delayNanoseconds = *milliseconds * 1'000'000;
        next = 3;
    } else if (w[1] == "return-code" && w.size() >= 3) {
        const auto code = parseUnsigned(w[2], 0xFFFF'FFFF);
        if (!code || *code == 0) {
            return "the return code is a non-zero 32-bit number";
        }
        effect.kind = TransportFault::Kind::returnCode;
        // Codes above 0x7FFFFFFF wrap to negative int32 values. describe casts them back to
        // uint32, so the hex text round-trips.
        effect.returnCode = static_cast<std::int32_t>(*code);
        next = 3;
    } else {
        return "unknown fault; see BEHAVIOUR.md for the forms";
    }
    // The call filter is either both words or neither; a single extra word is an error.
    if (w.size() == next + 2) {
        if (w[next] != "*") {
            effect.key = parseCode(w[next]);
            if (!effect.key) {
                return "unknown key text " + w[next];
            }
        }
        bool anyCommand = false;
        const auto command = parseCommand(w[next + 1], anyCommand);
        if (!command) {
            return "the command is info, read, write or *";
        }
        if (!anyCommand) {
            effect.command = *command;
        }
    } else if (w.size() != next) {
        return "a transport fault may name the calls it acts on: <key or *> <command or *>";
    }
    return DeviceFault{effect, times};
}

Parsed parseEffect(const Words& w, std::optional<std::uint32_t> times) {
    const std::string& kind = w[0];
    // Wraps any effect together with the shared times count.
    const auto fault = [times](auto effect) { return DeviceFault{std::move(effect), times}; };
    // Takes <key or *> <command or *> <result byte> and an optional fifth word, "apply".
    if (kind == "result" && (w.size() == 4 || (w.size() == 5 && w[4] == "apply"))) {
        ResultFault effect;
        if (w[1] != "*") {
            effect.key = parseCode(w[1]);
            if (!effect.key) {
                return "unknown key text " + w[1];
            }
        }
        bool anyCommand = false;
        const auto command = parseCommand(w[2], anyCommand);
        if (!command) {
            return "the command is info, read, write or *";
        }
        if (!anyCommand) {
            effect.command = *command;
        }
        const auto result = parseUnsigned(w[3], 255);
        if (!result) {
            return "the result is a byte, such as 0x84";
        }
        effect.result = static_cast<std::uint8_t>(*result);
        // The guard above allows a fifth word only when it is "apply".
        effect.applyWrite = w.size() == 5;
        return fault(effect);
    }
    // Both the key and the type use the four-character or hex code form. The size may be any
    // 32-bit number and the attributes a byte.
    if (kind == "metadata" && w.size() == 5) {
        const auto key = parseCode(w[1]);
        const auto size = parseUnsigned(w[2], 0xFFFF'FFFF);
        const auto type = parseCode(w[3]);
        const auto attributes = parseUnsigned(w[4], 255);
        if (!key || !size || !type || !attributes) {
            return "expected metadata <key> <size> <type> <attributes>";
        }
        return fault(MetadataFault{*key, static_cast<std::uint32_t>(*size), *type,
                                   static_cast<std::uint8_t>(*attributes)});
    }
    if (kind == "value" && w.size() == 3) {
        const auto code = parseCode(w[1]);
        // Only keys in the device's table are accepted, because the key's type decides how the
        // value is encoded in bytes.
        const KeyDefinition* key = code ? findKey(*code) : nullptr;
        const auto value = parseNumber(w[2]);
        if (key == nullptr) {
            return "the device has no key " + w[1];
        }
        // A one-byte key accepts only whole numbers from 0 to 255, so the truncation in valueBytes
        // loses nothing. Any other key takes the parsed number narrowed to a float.
        if (!value || (key->type == unsignedInteger8Type &&
                       !(*value >= 0 && *value <= 255 && *value == std::floor(*value)))) {
            return "the value is a number (a whole 0..255 for a one-byte key)";
        }
        return fault(ValueFault{key->code, valueBytes(*key, *value)});
    }
    if (kind == "mode-not-sticking" && w.size() == 2) {
        FanSelector fan;
        return parseFan(w[1], fan) ? fault(ModeNotStickingFault{fan}) : Parsed{"the fan is 0, 1 or *"};
    }
    if (kind == "target-offset" && w.size() == 3) {
        FanSelector fan;
        const auto offset = parseNumber(w[2]);
        if (!parseFan(w[1], fan) || !offset || !std::isfinite(*offset)) {
            return "expected target-offset <fan> <rpm>";
        }
        return fault(TargetOffsetFault{fan, *offset});
    }
    // The tachometer and restoration forms refuse "times", so with a count they fall through to
    // the unknown-fault message.
    if (kind == "tachometer-stuck" && w.size() == 2 && !times) {
        FanSelector fan;
        // A stuck tachometer keeps the slowdown at 1.
        return parseFan(w[1], fan) ? fault(TachometerFault{fan, true, 1}) : Parsed{"the fan is 0, 1 or *"};
    }
    if (kind == "tachometer-slow" && w.size() == 3 && !times) {
        FanSelector fan;
        const auto slowdown = parseNumber(w[2]);
        // The negated range test also rejects NaN.
        if (!parseFan(w[1], fan) || !slowdown || !(*slowdown >= 1 && *slowdown <= 1000)) {
            return "expected tachometer-slow <fan> <factor 1..1000>";
        }
        return fault(TachometerFault{fan, false, *slowdown});
    }
    if (kind == "restoration" && !times && w.size() == 2 && w[1] == "ignored") {
        return fault(RestorationFault{});
    }
    if (kind == "restoration" && !times && w.size() == 3 && w[1] == "delayed") {
        const auto seconds = parseNumber(w[2]);
        if (!seconds || !(*seconds >= 0 && *seconds <= 3600)) {
            return "the delay is a number of seconds up to 3600";
        }
        // Converts seconds to nanoseconds, rounded, so 2.5 becomes 2500000000. A RestorationFault
        // with no delay means "ignored".
        return fault(RestorationFault{static_cast<std::uint64_t>(std::llround(*seconds * 1e9))});
    }
    if (kind == "transport" && w.size() >= 2) {
        return parseTransport(w, times);
    }
    return "unknown fault; see BEHAVIOUR.md for the forms";
}

} // namespace

// The trailing "times" pair is split off before the form is recognized, so a bad count is reported
// before any error in the rest of the line.
std::variant<DeviceFault, std::string> parseDeviceFault(const std::vector<std::string>& words) {
    const auto arguments = splitTimes(words);
    if (arguments.timesMalformed) {
        return "times takes a count from 1";
    }
    if (arguments.words.empty()) {
        return "unknown fault; see BEHAVIOUR.md for the forms";
    }
    return parseEffect(arguments.words, arguments.times);
}

// std::visit picks the Describer overload for the effect's type. Each overload prints the words
// and argument order that parseEffect accepts.
std::string describe(const DeviceFault& fault) {
    struct Describer {
        std::string operator()(const ResultFault& f) const {
            return "result " + (f.key ? codeText(*f.key) : "*") + " " +
                   (f.command ? commandText(*f.command) : "*") + " " + hexByte(f.result) +
                   (f.applyWrite ? " apply" : "");
        }
        std::string operator()(const MetadataFault& f) const {
            return "metadata " + codeText(f.key) + " " + std::to_string(f.size) + " " + codeText(f.type) +
                   " " + hexByte(f.attributes);
        }
        std::string operator()(const ValueFault& f) const {
            return "value " + codeText(f.key) + " " + numberText(bytesValue(f));
        }
        std::string operator()(const ModeNotStickingFault& f) const {
            return "mode-not-sticking " + fanText(f.fan);
        }
        std::string operator()(const TargetOffsetFault& f) const {
            return "target-offset " + fanText(f.fan) + " " + numberText(f.offsetRPM);
        }
        std::string operator()(const TachometerFault& f) const {
            return f.stuck ? "tachometer-stuck " + fanText(f.fan)
                           : "tachometer-slow " + fanText(f.fan) + " " + numberText(f.slowdown);
        }
        std::string operator()(const RestorationFault& f) const {
            // Converts the nanoseconds back to seconds with "%.9g", so 2500000000 prints as "2.5".
            return f.delayNanoseconds ? "restoration delayed " + numberText(*f.delayNanoseconds / 1e9)
                                      : "restoration ignored";
        }
        std::string operator()(const TransportFault& f) const {
            std::string calls;
            // The call filter is printed only when the key or the command is set. Both positions
            // are then printed, with "*" for the unset one, to match the two-word form that
            // parsing requires.
            if (f.key || f.command) {
                calls = " " + (f.key ? codeText(*f.key) : "*") + " " +
                        (f.command ? commandText(*f.command) : "*");
            }
            return kindText(f) + calls;
        }
        static std::string kindText(const TransportFault& f) {
            switch (f.kind) {
            case TransportFault::Kind::drop:
                return "transport drop";
            case TransportFault::Kind::dropReply:
                return "transport drop-reply";
            case TransportFault::Kind::shortReply:
                return "transport short";
            case TransportFault::Kind::returnCode: {
                char code[16];
                std::snprintf(code, sizeof code, "0x%08X", static_cast<std::uint32_t>(f.returnCode));
                return std::string{"transport return-code "} + code;
            }
            case TransportFault::Kind::delay:
                // Prints whole milliseconds by integer division; since parsing multiplied by
                // 1000000, this reproduces the typed value.
                return "transport delay " + std::to_string(f.delayNanoseconds / 1'000'000);
            }
            return {};
        }
    };
    std::string text = std::visit(Describer{}, fault.effect);
    // Appends whatever count the fault holds when it is described.
    if (fault.remaining) {
        text += " times " + std::to_string(*fault.remaining);
    }
    return text;
}

} // namespace orvella::virtualmac
