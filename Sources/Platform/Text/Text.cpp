// Unicode text utilities on ICU; ASCII input is answered without ICU wherever the answer is the same.
#include <Platform/Text/Text.hpp>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace orvella::text {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// True only at a CR whose next byte is LF. A CR as the last byte is not a pair.
bool isCarriageReturnLineFeed(std::string_view s, std::size_t i) {
    return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n';
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 together with the length of its maximal
// ill-formed subpart in `subpart` (Unicode table 3-7).
std::size_t wellFormedLength(std::string_view s, std::size_t i, std::size_t& subpart) {
    // b(k) reads byte k of the sequence at i. The loop below checks i + k against the size before
    // each byte after the lead.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    subpart = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall to the final
    // branch: length 0 with subpart 1.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Only the second byte gets a narrowed range. After E0 it must be A0 or more, since
        // smaller values would be overlong. After F0 it must be 90 or more, and after F4 at most
        // 8F, which keeps scalars at or below U+10FFFF.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F; // surrogates are not scalars
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // Example: "E2 82" at the end of the text. At k=1, 82 is accepted and subpart becomes 2. At
    // k=2, the end is reached and 0 is returned, so repair replaces both bytes with one U+FFFD.
    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) {
            return 0;
        }
        const unsigned char c = b(k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) {
            return 0;
        }
        subpart = k + 1;
    }
    return length;
}

// One character break iterator per thread: making one is costly and an instance is not thread-safe.
icu::BreakIterator& characterBreaks() {
    // If creation throws, the initializer is left by the exception, so the iterator is only stored
    // after a successful creation.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made{
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status)};
        if (U_FAILURE(status) || !made) {
            throw std::runtime_error("ICU character break iterator unavailable");
        }
        return made;
    }();
    return *iterator;
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Calls visit(byteOffset) for each character boundary after the start; stops when visit returns false.
template <typename Visit> void forEachCharacterEnd(std::string_view utf8, Visit&& visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> text{
        utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status)};
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot open UTF-8 text");
    }
    icu::BreakIterator& breaks = characterBreaks();
    // The UText only borrows the bytes of utf8, and the boundaries it yields are byte offsets into
    // that same view.
    breaks.setText(text.get(), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot iterate UTF-8 text");
    }
    // The first next() gives the end of the first character. Empty text gives DONE at once, so
    // visit never runs.
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
        if (!visit(static_cast<std::size_t>(end))) {
            break;
        }
    }
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Byte offset where the scalar that ends at `end` starts (valid UTF-8).
std::size_t previousScalarStart(std::string_view s, std::size_t end) {
    // Steps back over 10xxxxxx continuation bytes to the lead byte. end must be greater than 0.
    std::size_t start = end - 1;
    while (start > 0 && isContinuation(static_cast<unsigned char>(s[start]))) {
        --start;
    }
    return start;
}

// The scalar that starts at `start` (valid UTF-8; a cut sequence reads what is there).
char32_t scalarAt(std::string_view s, std::size_t start) {
    std::size_t length = 0;
    return text::scalarAt(s, start, length);
}

// Lower-cases in the root locale (empty locale name, no options), writing through a byte sink that
// appends to out.
std::string icuLowercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                              nullptr, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU lower-case mapping failed");
    }
    return out;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) {
        throw std::runtime_error("ICU NFC normaliser unavailable");
    }
    return *normalizer;
}

// An ICU error counts as not normalized, so nfc goes on to normalizeUTF8 and its own error check.
bool isNFC(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = nfcNormalizer().isNormalizedUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), status);
    return U_SUCCESS(status) && normalized;
}

int sign(int value) {
    // Reduces any magnitude to its sign: 5 gives 1, -3 gives -1 and 0 gives 0.
    return (value > 0) - (value < 0);
}

int compareBytes(std::string_view a, std::string_view b) {
    // std::string_view::compare uses char_traits<char>, which orders bytes as unsigned char.
    return sign(a.compare(b));
}

} // namespace

bool isASCII(std::string_view utf8) {
    std::size_t i = 0;
    // Eight bytes at a time: the common case is long ASCII text.
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t word;
        // memcpy reads the eight bytes without alignment or aliasing concerns. The mask has the
        // high bit of every byte set, so any byte of 0x80 or above makes the AND non-zero.
        std::memcpy(&word, utf8.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    // Checks the last 0 to 7 bytes one at a time.
    for (; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::size_t wellFormedUTF8Length(std::string_view bytes, std::size_t start) {
    std::size_t subpart = 0;
    return wellFormedLength(bytes, start, subpart);
}

bool isValidUTF8(std::string_view bytes) {
    if (isASCII(bytes)) {
        return true;
    }
    std::size_t subpart = 0;
    // Each step skips one whole well-formed sequence, and the first length of 0 means the bytes
    // are invalid.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = wellFormedLength(bytes, i, subpart);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string repairedUTF8(std::string_view bytes) {
    if (isASCII(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    std::size_t subpart = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = wellFormedLength(bytes, i, subpart);
        if (length == 0) {
            appendScalar(out, replacementCharacter);
            // Skips the maximal subpart, not just one byte. For "F0 9F 41", the pair F0 9F becomes
            // one U+FFFD, and 41 is then kept as "A".
            i += subpart;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) {
    if (isASCII(utf8)) {
        std::size_t count = utf8.size();
        // In ASCII every byte is one character, except that each CR LF pair counts once: "a\r\nb"
        // has 4 bytes and 3 characters.
        for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
            if (isCarriageReturnLineFeed(utf8, i)) {
                --count;
            }
        }
        return count;
    }
    std::size_t count = 0;
    forEachCharacterEnd(utf8, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixCharacters(std::string_view utf8, std::size_t count) {
    // A character holds at least one scalar, so text of at most `count` scalars is kept whole.
    if (utf8.size() <= count || scalarCount(utf8) <= count) {
        return std::string(utf8);
    }
    if (count == 0) {
        return {};
    }
    if (isASCII(utf8)) {
        std::size_t i = 0;
        for (std::size_t kept = 0; kept < count && i < utf8.size(); ++kept) {
            // A CR LF pair is taken as one character. With count 2, "\r\nab" keeps "\r\na".
            i += isCarriageReturnLineFeed(utf8, i) ? 2 : 1;
        }
        return std::string(utf8.substr(0, i));
    }
    std::size_t end = utf8.size();
    std::size_t seen = 0;
    // The count-th boundary ends the prefix, and returning false stops the walk there.
    forEachCharacterEnd(utf8, [&](std::size_t boundary) {
        if (++seen == count) {
            end = boundary;
            return false;
        }
        return true;
    });
    return std::string(utf8.substr(0, end));
}

std::size_t scalarCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Counts lead bytes only, since valid UTF-8 has exactly one non-continuation byte per
        // scalar.
        count += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    return count;
}

std::string prefixScalars(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    // Stops at the lead byte of scalar count + 1, so the last kept scalar keeps all its
    // continuation bytes. For "aé" (61 C3 A9) with count 1, the loop breaks at i = 1 and returns
    // "a".
    for (std::size_t kept = 0; i < utf8.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(utf8[i]))) {
            if (kept == count) {
                break;
            }
            ++kept;
        }
    }
    return std::string(utf8.substr(0, i));
}

bool isControlOrFormat(char32_t scalar) {
    if (scalar < 0x80) {
        // Covers C0 controls and DEL. ASCII has no format characters.
        return scalar < 0x20 || scalar == 0x7F;
    }
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isAlphanumeric(char32_t scalar) {
    if (scalar < 0x80) {
        return (scalar >= '0' && scalar <= '9') || (scalar >= 'A' && scalar <= 'Z') ||
               (scalar >= 'a' && scalar <= 'z');
    }
    // U_GET_GC_MASK gives the bit of the scalar's general category, and the three masks cover
    // every subcategory of letters, marks and numbers.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::string keepingIdentifierScalars(std::string_view utf8) {
    const std::string valid = repairedUTF8(utf8);
    std::string kept;
    kept.reserve(valid.size());
    forEachScalar(valid, [&kept](char32_t scalar) {
        // Beyond those categories, only the ASCII '-', '.' and '_' are kept. Spaces, other
        // punctuation and symbols are dropped.
        if (isAlphanumeric(scalar) || scalar == U'-' || scalar == U'.' || scalar == U'_') {
            appendScalar(kept, scalar);
        }
    });
    return kept;
}

std::string replacingControlAndFormat(std::string_view utf8, char32_t replacement) {
    std::string out;
    out.reserve(utf8.size());
    // Kept scalars are copied as their bytes, in runs.
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte. Below C0 (ASCII or a stray continuation byte) it is
        // one byte; otherwise the high bits give 2, 3 or 4. Only multi-byte leads are decoded by
        // scalarAt.
        const std::size_t length = lead < 0xC0 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const char32_t scalar = lead < 0xC0 ? lead : scalarAt(utf8, i);
        if (isControlOrFormat(scalar)) {
            out.append(utf8.substr(runStart, i - runStart));
            appendScalar(out, replacement);
            // Clamped so that a sequence cut short by the end cannot push runStart past the text,
            // which would make the final substr throw.
            runStart = std::min(i + length, utf8.size());
        }
        i += length;
    }
    out.append(utf8.substr(runStart));
    return out;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    if (scalar < 0x80) {
        return scalar == 0x20 || (scalar >= 0x09 && scalar <= 0x0D);
    }
    // U+0085 NEXT LINE has category Cc, so the category test below would not catch it.
    if (scalar == 0x85) {
        return true;
    }
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimmingWhitespaceAndNewlines(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t next = begin + 1;
        while (next < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[next]))) {
            ++next;
        }
        // next is found before the test, so a whitespace scalar of several bytes is skipped whole.
        if (!isWhitespaceOrNewline(scalarAt(utf8, begin))) {
            break;
        }
        begin = next;
    }
    std::size_t end = utf8.size();
    // Steps back one scalar at a time but never past begin, so text made only of whitespace comes
    // back empty.
    while (end > begin) {
        const std::size_t start = previousScalarStart(utf8, end);
        if (!isWhitespaceOrNewline(scalarAt(utf8, start))) {
            break;
        }
        end = start;
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::string lowercased(std::string_view utf8) {
    if (isASCII(utf8)) {
        std::string out(utf8);
        for (char& c : out) {
            // Only A to Z change, by a fixed offset: 'K' (0x4B) becomes 'k' (0x6B).
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    return icuLowercased(utf8);
}

std::string nfc(std::string_view utf8) {
    // ASCII text is always NFC, so both shortcuts copy the input without building a normalized
    // form.
    if (isASCII(utf8) || isNFC(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    nfcNormalizer().normalizeUTF8(0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                                  nullptr, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("ICU NFC normalisation failed");
    }
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // NFC leaves ASCII unchanged, so two different ASCII strings are never canonically equivalent.
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    return nfc(a) == nfc(b);
}

int compareCanonically(std::string_view a, std::string_view b) {
    if (a == b) {
        return 0;
    }
    if (isASCII(a) && isASCII(b)) {
        return compareBytes(a, b);
    }
    // UTF-8 byte order is code-point order.
    return compareBytes(nfc(a), nfc(b));
}

void appendScalar(std::string& out, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        scalar = replacementCharacter; // not a scalar value: never write ill-formed bytes
    }
    // Example: U+00E9 is encoded as C3 A9, from 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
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

} // namespace orvella::text
