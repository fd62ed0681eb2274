// A small recursive-descent reader for XML property lists.
#include <Platform/PropertyList/Base64.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <Platform/Text/Text.hpp>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvella {
namespace {

// Bounds recursion through parseValue. A value inside a plist element starts at depth 1 and a bare
// root value at 0, and each array or dict level adds one.
constexpr std::size_t maximumElementDepth = 512;

// Every XML failure surfaces as PropertyListError carrying this prefix.
[[noreturn]] void malformedXml(const std::string& what) {
    throw PropertyListError("malformed XML property list: " + what);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Applied to integer, real and date text only. String contents keep their leading and trailing
// white space.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The characters an XML document may hold: tab, line feed, carriage return and the scalars from U+0020
// up, without surrogates, U+FFFE and U+FFFF.
bool isXMLCharacter(std::uint32_t scalar) {
    return scalar == 0x9 || scalar == 0xA || scalar == 0xD || (scalar >= 0x20 && scalar <= 0xD7FF) ||
           (scalar >= 0xE000 && scalar <= 0xFFFD) || (scalar >= 0x10000 && scalar <= 0x10FFFF);
}

// Character data with XML's end-of-line handling: CR LF and a lone CR both become LF.
void appendWithLineFeeds(std::string& out, std::string_view text) {
    // For example, "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
    }
}

// Checks the scalar first, which refuses surrogates and anything above U+10FFFF. It then builds
// the UTF-16 form and converts it, so the pair given to utf16ToUtf8 is always well-formed.
void appendUtf8(std::string& out, std::uint32_t scalar) {
    if (!isXMLCharacter(scalar)) {
        malformedXml("character reference to a character XML does not allow");
    }
    std::u16string units;
    if (scalar >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(scalar));
    }
    out += unicode::utf16ToUtf8(units);
}

// For example, 1900 is not a leap year, while 2000 and 2024 are.
bool isLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The caller must pass a month from 1 to 12. parseDate tests the month before calling this, and
// its || stops early.
unsigned daysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned days[12]{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    PropertyListValue parseDocument() {
        // A leading byte-order mark is skipped by position. The UTF-8 check below still covers the
        // whole text, mark included.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            position_ = 3;
        }
        if (!text::isValidUTF8(text_)) {
            malformedXml("the document is not valid UTF-8");
        }
        skipMisc();
        PropertyListValue document;
        std::string name;
        bool empty = false;
        if (!readStartTag(name, empty)) {
            malformedXml("no root element");
        }
        // The root may be a plist wrapper holding exactly one value, or a bare value element. The
        // wrapper's attributes are skipped unread.
        if (name == "plist") {
            if (empty) {
                malformedXml("empty plist element");
            }
            skipMisc();
            std::string inner;
            if (!readStartTag(inner, empty)) {
                malformedXml("plist holds no value");
            }
            document = parseValue(inner, empty, 1);
            skipMisc();
            expectEndTag("plist");
        } else {
            document = parseValue(name, empty, 0);
        }
        skipMisc();
        // Only white space, comments, processing instructions or a document type may follow the
        // root. Anything else after it is refused.
        if (position_ != text_.size()) {
            malformedXml("content after the root element");
        }
        return document;
    }

private:
    bool startsWith(std::string_view prefix) const {
        return text_.substr(position_, prefix.size()) == prefix;
    }

    // Leaves the position just past the terminator. Markup with no terminator fails instead of
    // running to the end of the text.
    void skipUntil(std::string_view terminator) {
        const std::size_t end = text_.find(terminator, position_);
        if (end == std::string_view::npos) {
            malformedXml("unterminated markup");
        }
        position_ = end + terminator.size();
    }

    // White space, comments, processing instructions and the document type.
    void skipMisc() {
        for (;;) {
            while (position_ < text_.size() && isSpace(text_[position_])) {
                ++position_;
            }
            if (startsWith("<!--")) {
                skipUntil("-->");
            } else if (startsWith("<?")) {
                skipUntil("?>");
            } else if (startsWith("<!DOCTYPE")) {
                // An internal subset could declare entities; none is expanded, so it is refused.
                const std::size_t end = text_.find('>', position_);
                if (end == std::string_view::npos ||
                    text_.substr(position_, end - position_).find('[') != std::string_view::npos) {
                    malformedXml("unsupported document type");
                }
                position_ = end + 1;
            } else {
                return;
            }
        }
    }

    // "<name attributes>" or "<name attributes/>"; false when no start tag is next.
    bool readStartTag(std::string& name, bool& empty) {
        // Returns false on an end tag, on text, and at the end of input. Callers then try
        // expectEndTag, which reports what was found.
        if (position_ >= text_.size() || text_[position_] != '<' || startsWith("</")) {
            return false;
        }
        std::size_t i = position_ + 1;
        const std::size_t nameStart = i;
        // The name ends at white space, '>' or '/', so "<true/>" gives the name "true".
        while (i < text_.size() && !isSpace(text_[i]) && text_[i] != '>' && text_[i] != '/') {
            ++i;
        }
        name.assign(text_.substr(nameStart, i - nameStart));
        if (name.empty()) {
            malformedXml("element without a name");
        }
        // Attributes are skipped; a quoted value may hold '>'.
        char quote = 0;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (i >= text_.size()) {
            malformedXml("unterminated start tag");
        }
        // The byte just before '>' decides whether the element is empty. For example, "<key/>"
        // reads as an empty key.
        empty = text_[i - 1] == '/' && quote == 0;
        position_ = i + 1;
        return true;
    }

    // White space may come between the name and '>', but not after "</". A longer name such as
    // "</arrayx>" fails because 'x' is not '>'.
    void expectEndTag(std::string_view name) {
        if (!startsWith("</")) {
            malformedXml("expected </" + std::string(name) + ">");
        }
        position_ += 2;
        if (!startsWith(name)) {
            malformedXml("mismatched end tag");
        }
        position_ += name.size();
        while (position_ < text_.size() && isSpace(text_[position_])) {
            ++position_;
        }
        if (position_ >= text_.size() || text_[position_] != '>') {
            malformedXml("mismatched end tag");
        }
        ++position_;
    }

    // Character data up to the end tag of `name`, with entities and CDATA sections resolved.
    std::string readText(std::string_view name, bool empty) {
        std::string out;
        if (empty) {
            return out;
        }
        for (;;) {
            if (position_ >= text_.size()) {
                malformedXml("unterminated element");
            }
            const char c = text_[position_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    const std::size_t start = position_ + 9;
                    skipUntil("]]>");
                    // CDATA content is taken literally apart from line ends. position_ - 3 is
                    // where "]]>" begins.
                    appendWithLineFeeds(out, text_.substr(start, position_ - 3 - start));
                    continue;
                }
                if (startsWith("<!--")) {
                    skipUntil("-->");
                    continue;
                }
                expectEndTag(name);
                return out;
            }
            if (c == '&') {
                const std::size_t end = text_.find(';', position_);
                // The distance from '&' to ';' is capped at 12, so a missing ';' cannot pull later
                // text into one entity. "&#x10FFFF;" spans 9 and is accepted.
                if (end == std::string_view::npos || end - position_ > 12) {
                    malformedXml("unterminated entity");
                }
                readEntity(text_.substr(position_ + 1, end - position_ - 1), out);
                position_ = end + 1;
                continue;
            }
            // A character reference (&#13;) keeps its carriage return; a written one is a line end.
            if (c == '\r') {
                out.push_back('\n');
                position_ += startsWith("\r\n") ? 2 : 1;
                continue;
            }
            out.push_back(c);
            ++position_;
        }
    }

    static void readEntity(std::string_view entity, std::string& out) {
        if (entity == "lt") {
            out.push_back('<');
        } else if (entity == "gt") {
            out.push_back('>');
        } else if (entity == "amp") {
            out.push_back('&');
        } else if (entity == "quot") {
            out.push_back('"');
        } else if (entity == "apos") {
            out.push_back('\'');
        } else if (entity.size() > 1 && entity[0] == '#') {
            // Only a lowercase x marks hexadecimal. "&#X41;" fails because "X41" is not decimal.
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t scalar = 0;
            const auto result =
                std::from_chars(digits.data(), digits.data() + digits.size(), scalar, hex ? 16 : 10);
            // Covers "&#;", values beyond 32 bits (which from_chars reports as out of range) and
            // trailing non-digits.
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
                malformedXml("invalid character reference");
            }
            appendUtf8(out, scalar);
        } else {
            malformedXml("unknown entity");
        }
    }

    // Dispatches on the element name. The string, integer, real, date and data elements read only
    // text, so only array and dict recurse.
    PropertyListValue parseValue(const std::string& name, bool empty, std::size_t depth) {
        if (depth > maximumElementDepth) {
            malformedXml("nesting too deep");
        }
        if (name == "dict") {
            return parseDictionary(empty, depth);
        }
        if (name == "array") {
            PropertyListValue::Array array;
            if (!empty) {
                for (;;) {
                    skipMisc();
                    std::string child;
                    bool childEmpty = false;
                    if (!readStartTag(child, childEmpty)) {
                        expectEndTag("array");
                        break;
                    }
                    array.push_back(parseValue(child, childEmpty, depth + 1));
                }
            }
            return PropertyListValue(std::move(array));
        }
        // Besides "<true/>", "<true></true>" is accepted, with only white space or comments
        // inside.
        if (name == "true" || name == "false") {
            if (!empty) {
                skipMisc();
                expectEndTag(name);
            }
            return PropertyListValue(name == "true");
        }
        if (name == "string") {
            return PropertyListValue(readText(name, empty));
        }
        if (name == "integer") {
            return parseInteger(trimmed(readText(name, empty)));
        }
        if (name == "real") {
            return PropertyListValue(parseReal(trimmed(readText(name, empty))));
        }
        if (name == "date") {
            return PropertyListValue(parseDate(trimmed(readText(name, empty))));
        }
        if (name == "data") {
            // A result that tests false from base64Decode is refused.
            auto bytes = base64Decode(readText(name, empty), true);
            if (!bytes) {
                malformedXml("invalid base64 data");
            }
            return PropertyListValue(std::move(*bytes));
        }
        malformedXml("unsupported element <" + name + ">");
    }

    // Every entry must be a key element followed by exactly one value element. Keys are read with
    // readText, so "<key/>" gives an empty key. After the closing tag, duplicates keep the last
    // value in the last key's position.
    PropertyListValue parseDictionary(bool empty, std::size_t depth) {
        PropertyListValue::Dictionary entries;
        if (!empty) {
            for (;;) {
                skipMisc();
                std::string tag;
                bool tagEmpty = false;
                if (!readStartTag(tag, tagEmpty)) {
                    expectEndTag("dict");
                    break;
                }
                if (tag != "key") {
                    malformedXml("dictionary entry without a key");
                }
                std::string key = readText("key", tagEmpty);
                skipMisc();
                std::string valueTag;
                bool valueEmpty = false;
                if (!readStartTag(valueTag, valueEmpty)) {
                    malformedXml("dictionary key without a value");
                }
                entries.emplace_back(std::move(key), parseValue(valueTag, valueEmpty, depth + 1));
            }
        }
        removeDuplicateKeys(entries);
        return PropertyListValue(std::move(entries));
    }

    // The sign comes first and then an optional 0x or 0X. For example, "-0x10" gives -16. A bare
    // "0x" is not taken as hexadecimal and fails at the 'x'.
    static PropertyListValue parseInteger(std::string_view text) {
        bool negative = false;
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
        }
        int base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        // from_chars for an unsigned type takes no sign, so "--5" and "+-5" fail. Magnitudes of
        // 2^64 and above fail as out of range.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            malformedXml("invalid integer");
        }
        if (!negative) {
            // Positive values above 2^63 - 1 become unsignedInteger through that constructor.
            return PropertyListValue(magnitude);
        }
        // The magnitude 2^63 is allowed. ~m + 1 wraps to the bit pattern of the smallest int64, so
        // "-9223372036854775808" reads exactly.
        if (magnitude > std::uint64_t{1} << 63) {
            malformedXml("integer beyond 64 bits");
        }
        return PropertyListValue(static_cast<std::int64_t>(~magnitude + 1));
    }

    static double parseReal(std::string_view text) {
        // from_chars does not take a leading '+', so one is removed here. A second sign still
        // fails.
        if (!text.empty() && text[0] == '+') {
            text.remove_prefix(1);
        }
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Overflowing text fails here because from_chars reports it as out of range. Exponents,
        // "inf" and "nan" pass.
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
            malformedXml("invalid real");
        }
        return value;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", UTC.
    static PropertyListDate parseDate(std::string_view text) {
        const auto number = [&](std::size_t at, std::size_t length) {
            unsigned value = 0;
            const auto result = std::from_chars(text.data() + at, text.data() + at + length, value);
            if (result.ec != std::errc() || result.ptr != text.data() + at + length) {
                malformedXml("invalid date");
            }
            return value;
        };
        // Only the exact 20-character form is read. Fractional seconds and zone offsets are
        // refused.
        if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
            text[16] != ':' || text[19] != 'Z') {
            malformedXml("invalid date");
        }
        const unsigned year = number(0, 4);
        const unsigned month = number(5, 2);
        const unsigned day = number(8, 2);
        const unsigned hour = number(11, 2);
        const unsigned minute = number(14, 2);
        const unsigned second = number(17, 2);
        // A date that does not exist (February 30, a leap second) is refused rather than moved to a later
        // one.
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
            minute > 59 || second > 59) {
            malformedXml("date that does not exist: " + std::string(text));
        }
        // For example, 2001-01-01T00:00:00Z gives 0 and 2001-01-02T00:00:01Z gives 86401. Dates
        // before 2001 give negative values.
        const std::int64_t days = daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1);
        return PropertyListDate{static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second)};
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

PropertyListValue readXMLPropertyList(std::string_view text) {
    // The parser holds only a view of the text, which must stay alive for the duration of the
    // call.
    return Parser(text).parseDocument();
}

PropertyListValue readPropertyList(std::span<const std::uint8_t> bytes) {
    // Anything without the binary header is parsed as XML and fails with PropertyListError if it
    // is not XML.
    if (isBinaryPropertyList(bytes)) {
        return readBinaryPropertyList(bytes);
    }
    return readXMLPropertyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace orvella
