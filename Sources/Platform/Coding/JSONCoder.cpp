// JSON text writer and reader for the document tree.
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/PropertyList/Base64.hpp>
#include <Platform/Text/Text.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvella {
namespace {

constexpr std::size_t maximumDepth = 512;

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
        case CodingValue::Kind::signedInteger:
            appendNumber(value.signedInteger());
            break;
        case CodingValue::Kind::unsignedInteger:
            appendNumber(value.unsignedInteger());
            break;
        case CodingValue::Kind::real:
            writeReal(value.real());
            break;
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
    template <class Number> void appendNumber(Number number) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        text.append(buffer, result.ptr);
    }

    void writeReal(double number) {
        if (!std::isfinite(number)) {
            throw EncodingError(codingPath(), std::string("Unable to encode Double.") +
                                                  (std::isnan(number) ? "nan"
                                                   : number > 0       ? "infinity"
                                                                      : "-infinity") +
                                                  " directly in JSON.");
        }
        const std::size_t start = text.size();
        appendNumber(number);
        // A whole number keeps a fraction so that it reads back as a double: "-0" would read as the
        // integer 0 and lose its sign.
        if (text.find_first_of(".eE", start) == std::string::npos) {
            text += ".0";
        }
    }

    void writeString(const std::string& value) {
        const std::string repaired = text::isValidUTF8(value) ? std::string() : text::repairedUTF8(value);
        const std::string& source = repaired.empty() ? value : repaired;
        static constexpr char hex[] = "0123456789abcdef";
        text.push_back('"');
        // Characters that need no escape are copied in runs.
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const auto byte = static_cast<unsigned char>(source[i]);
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

// Whether a number literal names exactly the whole double it was read as. Only whole doubles below 2^64
// in magnitude are asked: they are the ones an integer field may take, and a literal such as
// 9007199254740993.0 or 1.0000000000000001 rounds to one without naming it.
bool literalNamesExactly(std::string_view literal, double whole) {
    // Fast path: a literal of at most 15 significant digits is nearer to its double than any other
    // decimal of that length, so below 2^53 a whole double read from it is exactly what it names. Zero is
    // left out: a tiny literal (1e-400) underflows to it.
    if (whole != 0 && std::fabs(whole) < 9007199254740992.0) {
        std::size_t significant = 0;
        bool leading = true;
        for (const char c : literal) {
            if (c == 'e' || c == 'E') {
                break;
            }
            if (c >= '0' && c <= '9') {
                leading = leading && c == '0';
                significant += leading ? 0 : 1;
            }
        }
        if (significant <= 15) {
            return true;
        }
    }
    std::size_t at = 0;
    const bool negative = at < literal.size() && literal[at] == '-';
    at += negative ? 1 : 0;
    std::string digits;
    long long exponent = 0;
    for (; at < literal.size() && literal[at] >= '0' && literal[at] <= '9'; ++at) {
        digits.push_back(literal[at]);
    }
    if (at < literal.size() && literal[at] == '.') {
        for (++at; at < literal.size() && literal[at] >= '0' && literal[at] <= '9'; ++at) {
            digits.push_back(literal[at]);
            --exponent;
        }
    }
    if (at < literal.size() && (literal[at] == 'e' || literal[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < literal.size() && literal[at] == '-';
        at += at < literal.size() && (literal[at] == '-' || literal[at] == '+') ? 1 : 0;
        long long written = 0;
        for (; at < literal.size() && literal[at] >= '0' && literal[at] <= '9'; ++at) {
            // Saturates far beyond any exponent that could still name a 64-bit integer.
            written = std::min(written * 10 + (literal[at] - '0'), 1'000'000'000LL);
        }
        exponent += negativeExponent ? -written : written;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return whole == 0;
    }
    digits.erase(0, first);
    const std::size_t last = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - last - 1);
    digits.erase(last + 1);
    if (exponent < 0 || static_cast<long long>(digits.size()) + exponent > 20 || negative != (whole < 0)) {
        return false;
    }
    digits.append(static_cast<std::size_t>(exponent), '0');
    return digits == std::to_string(static_cast<std::uint64_t>(std::fabs(whole)));
}

// Inlined into the parser, the moved tree nodes draw a false maybe-uninitialized report from g++ 12.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Builds the tree straight from the parser's events, without an intermediate JSON object.
class TreeBuilder {
public:
    using json = nlohmann::json;

    CodingValue root;
    std::string failure;

    bool null() { return add(CodingValue()); }
    bool boolean(bool value) { return add(CodingValue(value)); }
    bool number_integer(json::number_integer_t value) {
        return add(CodingValue(static_cast<std::int64_t>(value)));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return add(CodingValue(static_cast<std::uint64_t>(value)));
    }
    bool number_float(json::number_float_t value, const json::string_t& literal) {
        const bool integerCandidate = std::trunc(value) == value && std::fabs(value) < 18446744073709551616.0;
        return add(integerCandidate && !literalNamesExactly(literal, value) ? CodingValue::roundedReal(value)
                                                                            : CodingValue(value));
    }
    bool string(json::string_t& value) { return add(CodingValue(std::move(value))); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(CodingValue(CodingValue::Dictionary{})); }
    bool key(json::string_t& key) {
        open_.back()->dictionary().emplace_back(std::move(key), CodingValue());
        return true;
    }
    bool end_object() {
        removeDuplicateKeys(open_.back()->dictionary());
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(CodingValue(CodingValue::Array{})); }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        failure = error.what();
        return false;
    }

private:
    CodingValue* add(CodingValue&& value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        CodingValue& container = *open_.back();
        if (container.kind() == CodingValue::Kind::array) {
            container.array().push_back(std::move(value));
            return &container.array().back();
        }
        CodingValue& slot = container.dictionary().back().second;
        slot = std::move(value);
        return &slot;
    }

    bool open(CodingValue container) {
        if (open_.size() >= maximumDepth) {
            failure = "nesting deeper than 512 levels";
            return false;
        }
        open_.push_back(add(std::move(container)));
        return true;
    }

    std::vector<CodingValue*> open_;
};

} // namespace

std::string writeJSON(const CodingValue& document) {
    Writer writer;
    writer.write(document);
    return std::move(writer.text);
}

CodingValue readJSON(std::string_view text) {
    TreeBuilder builder;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                           nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception& error) {
        builder.failure = error.what();
    }
    if (!parsed) {
        std::string description = "The given data was not valid JSON.";
        if (!builder.failure.empty()) {
            description += " " + builder.failure;
        }
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, std::move(description));
    }
    return std::move(builder.root);
}

} // namespace orvella
