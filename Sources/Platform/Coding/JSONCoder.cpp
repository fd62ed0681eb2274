// JSON text writer and reader for the document tree.
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/PropertyList/Base64.hpp>
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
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
                path_.push_back("Index " + std::to_string(i));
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
                path_.push_back(key);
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
            throw EncodingError(path_, std::string("Unable to encode Double.") +
                                           (std::isnan(number) ? "nan"
                                            : number > 0       ? "infinity"
                                                               : "-infinity") +
                                           " directly in JSON.");
        }
        appendNumber(number);
    }

    void writeString(const std::string& value) {
        const std::string repaired =
            unicode::isValidUtf8(value) ? std::string() : unicode::repairedUtf8(value);
        const std::string& source = repaired.empty() ? value : repaired;
        static constexpr char hex[] = "0123456789abcdef";
        text.push_back('"');
        for (const char c : source) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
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
                if (byte < 0x20) {
                    text += "\\u00";
                    text.push_back(hex[byte >> 4]);
                    text.push_back(hex[byte & 15]);
                } else {
                    text.push_back(c);
                }
            }
        }
        text.push_back('"');
    }

    std::vector<std::string> path_;
};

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
    bool number_float(json::number_float_t value, const json::string_t&) { return add(CodingValue(value)); }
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
