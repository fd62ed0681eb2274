// The JSON scanner: strings a run of plain bytes at a time, numbers by the standard library's converters.
#include <Platform/Coding/JSONScanner.hpp>
#include <Platform/Text/Text.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Moved tree nodes draw a false maybe-uninitialized report from g++ 12 once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orvella {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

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

} // namespace

void JSONScanner::skipByteOrderMark() {
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
        if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
            static_cast<unsigned char>(p_[2]) != 0xBF) {
            fail("incomplete byte-order mark");
        }
        p_ += 3;
    }
}

void JSONScanner::literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
        fail("invalid literal");
    }
    p_ += word.size();
}

void JSONScanner::readValue(CodingValue& out) {
    switch (peek()) {
    case '{': {
        ++p_;
        enter();
        // Members wait on a stack shared by every level and move into a list of their exact number when
        // the object ends: one allocation of the right size per object.
        const std::size_t base = members_.size();
        if (peek() == '}') {
            ++p_;
        } else {
            for (;;) {
                if (peek() != '"') {
                    fail("expected a member name");
                }
                ++p_;
                std::string key;
                readString(&key);
                expect(':');
                CodingValue value;
                readValue(value);
                members_.emplace_back(std::move(key), std::move(value));
                if (closes('}')) {
                    break;
                }
            }
        }
        leave();
        CodingValue::Dictionary members(
            std::make_move_iterator(members_.begin() + static_cast<std::ptrdiff_t>(base)),
            std::make_move_iterator(members_.end()));
        members_.resize(base);
        removeDuplicateKeys(members);
        out = CodingValue(std::move(members));
        return;
    }
    case '[': {
        ++p_;
        enter();
        const std::size_t base = elements_.size();
        if (peek() == ']') {
            ++p_;
        } else {
            for (;;) {
                CodingValue value;
                readValue(value);
                elements_.push_back(std::move(value));
                if (closes(']')) {
                    break;
                }
            }
        }
        leave();
        CodingValue::Array elements(
            std::make_move_iterator(elements_.begin() + static_cast<std::ptrdiff_t>(base)),
            std::make_move_iterator(elements_.end()));
        elements_.resize(base);
        out = CodingValue(std::move(elements));
        return;
    }
    case '"': {
        ++p_;
        std::string text;
        readString(&text);
        out = CodingValue(std::move(text));
        return;
    }
    case 't':
        literal("true");
        out = CodingValue(true);
        return;
    case 'f':
        literal("false");
        out = CodingValue(false);
        return;
    case 'n':
        literal("null");
        out = CodingValue();
        return;
    default:
        readNumber(&out);
    }
}

void JSONScanner::skipValue() {
    switch (peek()) {
    case '{':
        readObject([this](std::string_view) { skipValue(); });
        return;
    case '[':
        readArray([this] { skipValue(); });
        return;
    case '"':
        ++p_;
        readString(nullptr);
        return;
    case 't':
        literal("true");
        return;
    case 'f':
        literal("false");
        return;
    case 'n':
        literal("null");
        return;
    default:
        readNumber(nullptr);
    }
}

std::string_view JSONScanner::readKey() {
    const char* start = p_;
    skipPlainBytes();
    if (p_ != end_ && *p_ == '"') {
        ++p_;
        return {start, static_cast<std::size_t>(p_ - 1 - start)};
    }
    key_.assign(start, p_);
    readString(&key_);
    return key_;
}

// The bytes up to the next one that needs a look: a quote, a backslash, a control character or any byte
// of a multi-byte sequence.
void JSONScanner::skipPlainBytes() {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed comparison: bytes of 0x80 and above count as negative, so they are caught with the control
    // characters.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p_ >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) {
            p_ += __builtin_ctz(static_cast<unsigned>(mask));
            return;
        }
        p_ += 16;
    }
#endif
    while (p_ != end_) {
        const auto byte = static_cast<unsigned char>(*p_);
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) {
            return;
        }
        ++p_;
    }
}

void JSONScanner::readString(std::string* out) {
    for (;;) {
        const char* start = p_;
        skipPlainBytes();
        if (out != nullptr) {
            out->append(start, p_);
        }
        if (p_ == end_) {
            fail("unterminated string");
        }
        const auto byte = static_cast<unsigned char>(*p_);
        if (byte == '"') {
            ++p_;
            return;
        }
        if (byte == '\\') {
            ++p_;
            readEscape(out);
        } else if (byte < 0x20) {
            fail("control character in a string");
        } else {
            readMultiByte(out);
        }
    }
}

unsigned JSONScanner::hexQuad() {
    if (end_ - p_ < 4) {
        fail("incomplete \\u escape");
    }
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *p_++;
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            fail("invalid \\u escape");
        }
    }
    return value;
}

void JSONScanner::readEscape(std::string* out) {
    if (p_ == end_) {
        fail("unterminated string");
    }
    const char c = *p_++;
    char plain = 0;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        plain = c;
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u': {
        char32_t scalar = hexQuad();
        if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
            fail("unpaired low surrogate");
        }
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            // A high surrogate must be followed at once by an escaped low one.
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                fail("unpaired high surrogate");
            }
            p_ += 2;
            const char32_t low = hexQuad();
            if (low < 0xDC00 || low > 0xDFFF) {
                fail("unpaired high surrogate");
            }
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out != nullptr) {
            text::appendScalar(*out, scalar);
        }
        return;
    }
    default:
        fail("invalid escape");
    }
    if (out != nullptr) {
        out->push_back(plain);
    }
}

// One well-formed UTF-8 sequence of two to four bytes (the caller has seen a lead byte from 0x80): no
// overlong forms, surrogates or values past U+10FFFF.
void JSONScanner::readMultiByte(std::string* out) {
    const std::size_t length =
        text::wellFormedUTF8Length(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
    if (length == 0) {
        fail("invalid UTF-8 in a string");
    }
    if (out != nullptr) {
        out->append(p_, length);
    }
    p_ += length;
}

void JSONScanner::readNumber(CodingValue* out) {
    const char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) {
        ++p_;
    }
    if (p_ == end_ || !isDigit(*p_)) {
        fail("invalid value");
    }
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ != end_ && isDigit(*p_)) {
            ++p_;
        }
    }
    bool integer = true;
    bool exponent = false;
    if (p_ != end_ && *p_ == '.') {
        integer = false;
        ++p_;
        if (p_ == end_ || !isDigit(*p_)) {
            fail("invalid number");
        }
        while (p_ != end_ && isDigit(*p_)) {
            ++p_;
        }
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        integer = false;
        exponent = true;
        ++p_;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_)) {
            fail("invalid number");
        }
        while (p_ != end_ && isDigit(*p_)) {
            ++p_;
        }
    }
    const std::string_view token(start, static_cast<std::size_t>(p_ - start));
    if (integer) {
        std::uint64_t magnitude = 0;
        const char* digits = start + (negative ? 1 : 0);
        const auto [rest, error] = std::from_chars(digits, p_, magnitude);
        if (error == std::errc{} && rest == p_) {
            if (!negative) {
                if (out != nullptr) {
                    *out = CodingValue(magnitude);
                }
                return;
            }
            if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                if (out != nullptr) {
                    *out = CodingValue(static_cast<std::int64_t>(0 - magnitude));
                }
                return;
            }
        }
    }
    // A double. Only a number with an exponent or hundreds of digits can be too large for one.
    if (out == nullptr && !exponent && token.size() < 300) {
        return;
    }
    double value = 0;
    const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || rest != p_) {
        // Out of range: too large is refused, too small reads as the nearest value, as strtod gives it.
        const std::string copy(token);
        value = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(value)) {
            fail("number beyond the range of doubles");
        }
    }
    if (out != nullptr) {
        const bool integerCandidate = std::trunc(value) == value && std::fabs(value) < 18446744073709551616.0;
        *out = integerCandidate && !literalNamesExactly(token, value) ? CodingValue::roundedReal(value)
                                                                      : CodingValue(value);
    }
}

} // namespace orvella
