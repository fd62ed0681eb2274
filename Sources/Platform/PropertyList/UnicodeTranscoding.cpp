// UTF-8 and UTF-16 conversions with replacement of malformed input.
#include <Platform/PropertyList/UnicodeTranscoding.hpp>
#include <cstdint>

namespace orvella::unicode {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one scalar at text[i]; advances i by the bytes consumed (at least 1). Overlong forms, surrogates
// and values above U+10FFFF are malformed.
char32_t decodeScalar(std::string_view text, std::size_t& i) {
    // Reads bytes as unsigned so the range tests below hold where char is signed.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t scalar = 0;
    char32_t minimum = 0;
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF fall to the final branch and become one replacement per
    // byte. These are stray continuation bytes, leads that could only begin overlong two-byte
    // forms, and leads that could only give values above U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return replacement;
    }
    std::size_t k = 1;
    for (; k < length; ++k) {
        // Stops at the end of the text or at the first byte that is not of the form 10xxxxxx.
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
            break;
        }
        scalar = (scalar << 6) | (byte(i + k) & 0x3F);
    }
    // For example, "\xE2\x82A" stops with k = 2. i moves past the two bytes read, and the 'A' is
    // decoded on the next call.
    if (k < length) {
        // A truncated sequence: replace what was read, resume at the first byte that did not fit.
        i += k;
        return replacement;
    }
    i += length;
    // Complete sequences that are still invalid consume all their bytes but give a single
    // replacement. Examples: E0 80 80 decodes to 0, below 0x800; ED A0 80 decodes to the surrogate
    // 0xD800; F4 90 80 80 decodes to 0x110000.
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        return replacement;
    }
    return scalar;
}

// Expects a scalar no greater than 0x10FFFF. The callers here pass decoded scalars, the
// replacement, or values assembled from UTF-16, all of which are in range.
void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

} // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t scalar = decodeScalar(text, i);
        // A genuine U+FFFD is three bytes; a replacement for malformed input never is.
        if (scalar == replacement && !(i - start == 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) {
            return false;
        }
    }
    return true;
}

std::string repairedUtf8(std::string_view text) {
    // Valid text is copied unchanged, which skips the decode and re-encode.
    if (isValidUtf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        appendUtf8(out, decodeScalar(text, i));
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t scalar = decodeScalar(text, i);
        // Scalars above the BMP become a surrogate pair. For example, U+1F600 has offset 0xF600
        // and gives D83D DE00.
        if (scalar >= 0x10000) {
            const char32_t offset = scalar - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(scalar));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high surrogate joins only with an immediately following low surrogate, and both units
        // are consumed.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace orvella::unicode
