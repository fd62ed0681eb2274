// Unicode text utilities on UTF-8 strings: user-perceived characters (extended grapheme clusters),
// scalar categories, trimming, case mapping, canonical comparison and repair of invalid bytes.
// Every function takes valid UTF-8 except repairedUTF8, which makes it so; pure-ASCII input never
// reaches ICU where the answer is the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvella::text {

// True when every byte is below 0x80.
bool isASCII(std::string_view utf8);

// Replaces every ill-formed sequence by U+FFFD (maximal subparts, as the Unicode standard recommends).
std::string repairedUTF8(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);
// Length of the well-formed UTF-8 sequence at `start` (1 to 4), or 0 when it is ill-formed or cut short.
std::size_t wellFormedUTF8Length(std::string_view bytes, std::size_t start);

// Number of extended grapheme clusters; CR LF counts as one.
std::size_t characterCount(std::string_view utf8);
// The first `count` extended grapheme clusters.
std::string prefixCharacters(std::string_view utf8, std::size_t count);

// Number of Unicode scalar values.
std::size_t scalarCount(std::string_view utf8);
// The first `count` scalars.
std::string prefixScalars(std::string_view utf8, std::size_t count);

// General categories Cc (control) and Cf (format).
bool isControlOrFormat(char32_t scalar);
// Replaces every Cc or Cf scalar by `replacement`.
std::string replacingControlAndFormat(std::string_view utf8, char32_t replacement);

// The platform's alphanumerics: general categories L* (letters), M* (marks) and N* (numbers).
bool isAlphanumeric(char32_t scalar);
// Keeps the alphanumerics and "-", "." and "_" of a text (invalid UTF-8 repaired first, so its
// replacement characters drop out): what stored keys and identifiers made from outside text may hold.
std::string keepingIdentifierScalars(std::string_view utf8);

// The platform's white-space-and-newline set: Zs, Zl, Zp, U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);

// Removes scalars of that set from both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view utf8);

// Full Unicode lower-case mapping (root locale): U+212A KELVIN SIGN becomes "k".
std::string lowercased(std::string_view utf8);

// Normalisation Form C.
std::string nfc(std::string_view utf8);
// Canonical equivalence: equal NFC forms.
bool canonicallyEqual(std::string_view a, std::string_view b);
// The platform's string order: code-point order of the NFC forms (byte order for ASCII).
int compareCanonically(std::string_view a, std::string_view b);
struct CanonicalLess {
    bool operator()(std::string_view a, std::string_view b) const { return compareCanonically(a, b) < 0; }
};

// The scalar that starts at byte `start` of valid UTF-8 and its length in bytes (a sequence cut short
// by the end reads what is there).
inline char32_t scalarAt(std::string_view utf8, std::size_t start, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(utf8[start]);
    char32_t scalar = lead;
    length = 1;
    if (lead >= 0xF0) {
        scalar = lead & 0x07;
        length = 4;
    } else if (lead >= 0xE0) {
        scalar = lead & 0x0F;
        length = 3;
    } else if (lead >= 0xC0) {
        scalar = lead & 0x1F;
        length = 2;
    }
    for (std::size_t k = 1; k < length && start + k < utf8.size(); ++k) {
        scalar = (scalar << 6) | (static_cast<unsigned char>(utf8[start + k]) & 0x3F);
    }
    return scalar;
}

// Walks the scalars of valid UTF-8, calling visit(char32_t) for each.
template <typename Visit> void forEachScalar(std::string_view utf8, Visit&& visit) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t length = 1;
        visit(scalarAt(utf8, i, length));
        i += length;
    }
}

// Appends the UTF-8 form of one scalar.
void appendScalar(std::string& out, char32_t scalar);

} // namespace orvella::text
