// JSON text writer and reader for the document tree.
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Coding/JSONScanner.hpp>
#include <Platform/PropertyList/Base64.hpp>
#include <Platform/Text/Text.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvella {
namespace {

// Writes a tree depth-first into text, pushing one path_ entry per level so that an EncodingError
// can report where the failing value sits.
class Writer {
public:
    std::string text;

    void write(const CodingValue& value) {
        switch (value.kind()) {
        case CodingValue::Kind::null:
            text += "null";
            break;
        case CodingValue::Kind::boolean:
            text += value.boolean() ? "true" : "false";
            break;
        // Integers are written by to_chars as exact decimal digits, with no rounding through
        // double.
        case CodingValue::Kind::signedInteger:
            appendNumber(value.signedInteger());
            break;
        case CodingValue::Kind::unsignedInteger:
            appendNumber(value.unsignedInteger());
            break;
        case CodingValue::Kind::real:
            writeReal(value.real());
            break;
        // A date is written as a plain number; reading it back gives a number node, not a date
        // node.
        case CodingValue::Kind::date:
            writeReal(value.date().secondsSinceReferenceDate);
            break;
        case CodingValue::Kind::string:
            writeString(value.string());
            break;
        case CodingValue::Kind::data:
            text.push_back('"');
            text += base64Encode(value.data());
            text.push_back('"');
            break;
        case CodingValue::Kind::array: {
            text.push_back('[');
            const auto& array = value.array();
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i > 0) {
                    text.push_back(',');
                }
                // A null key marks an array level; codingPath() turns index 2 into "Index 2".
                path_.emplace_back(nullptr, i);
                write(array[i]);
                path_.pop_back();
            }
            text.push_back(']');
            break;
        }
        case CodingValue::Kind::dictionary: {
            text.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.dictionary()) {
                if (!first) {
                    text.push_back(',');
                }
                first = false;
                writeString(key);
                text.push_back(':');
                // The key is borrowed from the dictionary, which outlives this call; the index is
                // unused for keyed levels.
                path_.emplace_back(&key, 0);
                write(member);
                path_.pop_back();
            }
            text.push_back('}');
            break;
        }
        }
    }

private:
    // 32 bytes hold any 64-bit integer (at most 20 characters) and the shortest round-trip form of
    // any double.
    template <class Number> void appendNumber(Number number) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        text.append(buffer, result.ptr);
    }

    void writeReal(double number) {
        if (!std::isfinite(number)) {
            // For example, positive infinity gives "Unable to encode Double.infinity directly in
            // JSON.", together with the current path.
            throw EncodingError(codingPath(), std::string("Unable to encode Double.") +
                                                  (std::isnan(number) ? "nan"
                                                   : number > 0       ? "infinity"
                                                                      : "-infinity") +
                                                  " directly in JSON.");
        }
        // For example, 3.0 comes out of to_chars as "3" and gains ".0", while 1e300 comes out as
        // "1e+300" and is left as it is.
        const std::size_t start = text.size();
        appendNumber(number);
        // A whole number keeps a fraction so that it reads back as a double: "-0" would read as the
        // integer 0 and lose its sign.
        if (text.find_first_of(".eE", start) == std::string::npos) {
            text += ".0";
        }
    }

    void writeString(const std::string& value) {
        // Valid text leaves repaired empty, so the original is used without a copy; only malformed
        // input pays for a repaired version.
        const std::string repaired = text::isValidUTF8(value) ? std::string() : text::repairedUTF8(value);
        const std::string& source = repaired.empty() ? value : repaired;
        static constexpr char hex[] = "0123456789abcdef";
        text.push_back('"');
        // Characters that need no escape are copied in runs.
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const auto byte = static_cast<unsigned char>(source[i]);
            // Bytes from 0x80 upward pass through unchanged, so multi-byte UTF-8 is copied as is;
            // only quotes, backslashes and control characters are escaped.
            if (byte >= 0x20 && byte != '"' && byte != '\\') {
                continue;
            }
            text.append(source, runStart, i - runStart);
            runStart = i + 1;
            switch (byte) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\b':
                text += "\\b";
                break;
            case '\f':
                text += "\\f";
                break;
            default:
                text += "\\u00";
                text.push_back(hex[byte >> 4]);
                text.push_back(hex[byte & 15]);
            }
        }
        // Flushes the final run of plain bytes after the last escape, or the whole string if none
        // was needed.
        text.append(source, runStart, source.size() - runStart);
        text.push_back('"');
    }

    // The coding path as it is walked; its text is only built for an error.
    std::vector<std::string> codingPath() const {
        std::vector<std::string> path;
        for (const auto& [key, index] : path_) {
            path.push_back(key != nullptr ? *key : "Index " + std::to_string(index));
        }
        return path;
    }

    std::vector<std::pair<const std::string*, std::size_t>> path_;
};

} // namespace

std::string writeJSON(const CodingValue& document) {
    Writer writer;
    writer.write(document);
    return std::move(writer.text);
}

CodingValue readJSON(std::string_view text) {
    CodingValue document;
    try {
        JSONScanner scanner(text);
        // A leading UTF-8 byte-order mark is dropped before the value is parsed.
        scanner.skipByteOrderMark();
        scanner.readValue(document);
        // Exactly one top-level value is allowed; text such as "[1]x" fails here.
        if (!scanner.atEnd()) {
            scanner.fail("text after the value");
        }
    } catch (const JSONScanner::Malformed& error) {
        // Scanner failures become dataCorrupted with an empty path, and the message carries the
        // byte offset, for example "... invalid literal at byte 3.".
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            std::string("The given data was not valid JSON. ") + error.what + " at byte " +
                                std::to_string(error.offset) + ".");
    }
    return document;
}

} // namespace orvella
