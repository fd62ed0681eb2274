// Unicode text utilities: characters, scalars, categories, trimming, case, canonical order, repair.
#include <Platform/Text/Text.hpp>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace orvella::text {
namespace {

const std::string eAcute = "e\xCC\x81";                   // e + U+0301 COMBINING ACUTE ACCENT
const std::string eAcuteComposed = "\xC3\xA9";            // U+00E9
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D" // man ZWJ woman ZWJ girl
                           "\xF0\x9F\x91\xA9\xE2\x80\x8D"
                           "\xF0\x9F\x91\xA7";
const std::string flagPair = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"; // two regional indicators
const std::string kelvin = "\xE2\x84\xAA";                       // U+212A KELVIN SIGN
const std::string capitalIDot = "\xC4\xB0";                      // U+0130
const std::string zeroWidthSpace = "\xE2\x80\x8B";               // U+200B (Cf)
const std::string byteOrderMark = "\xEF\xBB\xBF";                // U+FEFF (Cf)
const std::string replacement = "\xEF\xBF\xBD";                  // U+FFFD

// Characters are extended grapheme clusters and scalars are Unicode code points, so each text
// carries both expected counts.
struct CountCase {
    const char* name;
    std::string text;
    std::size_t characters;
    std::size_t scalars;
};

// For "a\r\nb", CR LF is one cluster, giving 3 characters but 4 scalars. The family is five
// scalars (three emoji, two joiners) in one cluster, so adding "x" gives 2 characters and 6
// scalars. A combining mark after CR LF starts its own cluster, because CR LF never takes marks.
TEST(TextCounting, CharactersAreGraphemeClustersAndScalarsAreCodePoints) {
    const std::vector<CountCase> cases{
        {"empty", "", 0, 0},
        {"ascii", "abc", 3, 3},
        {"crlf is one character", "a\r\nb", 3, 4},
        {"lone cr and lf", "\n\r", 2, 2},
        {"crlf pairs only", "\r\n\r\n", 2, 4},
        {"combining mark", eAcute + eAcute, 2, 4},
        {"composed", eAcuteComposed, 1, 1},
        {"emoji zwj sequence", family + "x", 2, 6},
        {"regional indicators pair", flagPair + flagPair, 2, 4},
        {"crlf next to non-ascii", "\r\n" + eAcuteComposed, 2, 3},
        {"combining mark after crlf starts no cluster with it", "\r\n\xCC\x81", 2, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.characters) << c.name;
        EXPECT_EQ(scalarCount(c.text), c.scalars) << c.name;
    }
}

// The same count is applied once as characters and once as scalars.
struct PrefixCase {
    const char* name;
    std::string text;
    std::size_t count;
    std::string characters;
    std::string scalars;
};

// A count past the end returns the whole text. With count 2 on "a\r\nb" the character prefix keeps
// CR LF whole while the scalar prefix cuts between CR and LF; the scalar prefix of the family
// keeps only its first emoji.
TEST(TextCounting, PrefixesKeepWholeCharactersOrScalars) {
    const std::vector<PrefixCase> cases{
        {"zero", "abc", 0, "", ""},
        {"shorter than count", "ab", 5, "ab", "ab"},
        {"ascii cut", "abcdef", 3, "abc", "abc"},
        {"crlf kept whole", "a\r\nb", 2, "a\r\n", "a\r"},
        {"combining mark kept with its base", eAcute + eAcute + "x", 1, eAcute, "e"},
        {"two clustered characters", eAcute + eAcute + "x", 2, eAcute + eAcute, eAcute},
        {"emoji sequence kept whole", family + family, 1, family, "\xF0\x9F\x91\xA8"},
        {"fewer scalars than count", eAcute, 2, eAcute, eAcute},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prefixCharacters(c.text, c.count), c.characters) << c.name;
        EXPECT_EQ(prefixScalars(c.text, c.count), c.scalars) << c.name;
    }
}

// NEL (0x85) is in both sets; no-break, ideographic and separator spaces are whitespace but not
// control; zero-width space, byte order mark and joiner are format but not whitespace; 0xE0001 is
// a format character beyond the BMP.
TEST(TextCategories, ControlFormatAndWhitespaceSets) {
    struct Case {
        char32_t scalar;
        bool controlOrFormat;
        bool whitespace;
    };
    const std::vector<Case> cases{
        {U'a', false, false},    {U'\t', true, true},    {U'\n', true, true},    {U'\r', true, true},
        {0x0B, true, true},      {0x0C, true, true},     {U' ', false, true},    {0x00, true, false},
        {0x7F, true, false},     {0x85, true, true},     {0x9F, true, false},    {0xA0, false, true},
        {0x200B, true, false},   {0xFEFF, true, false},  {0x200D, true, false},  {0x2028, false, true},
        {0x2029, false, true},   {0x3000, false, true},  {0x0301, false, false}, {0xE9, false, false},
        {0x1F468, false, false}, {0xE0001, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isControlOrFormat(c.scalar), c.controlOrFormat)
            << std::hex << static_cast<unsigned>(c.scalar);
        EXPECT_EQ(isWhitespaceOrNewline(c.scalar), c.whitespace)
            << std::hex << static_cast<unsigned>(c.scalar);
    }
}

TEST(TextCategories, ReplacingControlAndFormatWorksScalarByScalar) {
    // Each control or format scalar becomes one given scalar, the trailing DEL included.
    EXPECT_EQ(replacingControlAndFormat("a\nb\tc\x7F", U' '), "a b c ");
    // The zero-width space is replaced while the combining mark stays with its e.
    EXPECT_EQ(replacingControlAndFormat("a" + zeroWidthSpace + eAcute, U' '), "a " + eAcute);
    // The joiners inside an emoji sequence are format characters too.
    EXPECT_EQ(replacingControlAndFormat(family, U'_'), "\xF0\x9F\x91\xA8_\xF0\x9F\x91\xA9_\xF0\x9F\x91\xA7");
    // U+0085 takes two bytes yet becomes a single space, since replacement goes by scalar, not by
    // byte.
    EXPECT_EQ(replacingControlAndFormat("\xC2\x85", U' '), " ");
}

// Only the whitespace-and-newline set is trimmed from either end. Zero-width space and byte order
// mark are format characters, so they stay and also shield the space behind them.
TEST(TextTrimming, TrimsTheWhitespaceAndNewlineSetOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {" \t\r\n", ""},
        {"  a b  ", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"}, // U+00A0 and U+3000
        {"\xE2\x80\xA8x\xC2\x85", "x"}, // U+2028 and U+0085
        {zeroWidthSpace + "x" + zeroWidthSpace, zeroWidthSpace + "x" + zeroWidthSpace},
        {byteOrderMark + " x", byteOrderMark + " x"},
        {" " + eAcute + " ", eAcute},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(trimmingWhitespaceAndNewlines(input), expected) << input;
    }
}

TEST(TextCase, FullLowerCaseMapping) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"API_Token", "api_token"},         {kelvin, "k"},
        {capitalIDot, "i\xCC\x87"},         {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        {"PATH" + eAcute, "path" + eAcute}, {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(lowercased(input), expected) << input;
    }
}

// nfc composes e plus acute into one scalar and maps the Kelvin sign to K.
TEST(TextCanonical, NormalisationEqualityAndOrder) {
    EXPECT_EQ(nfc(eAcute), eAcuteComposed);
    EXPECT_EQ(nfc("abc"), "abc");
    EXPECT_EQ(nfc(kelvin), "K"); // a singleton decomposition
    EXPECT_TRUE(canonicallyEqual(eAcute, eAcuteComposed));
    EXPECT_FALSE(canonicallyEqual("a", "A"));
    EXPECT_EQ(compareCanonically(eAcute, eAcuteComposed), 0);

    struct Case {
        std::string lower;
        std::string higher;
    };
    // "B" before "a" and "." before "_" show that the order is by code point after NFC, not by
    // case-folded text; eAcute sorts after z because it composes to U+00E9. The last row crosses
    // from a three-byte to a four-byte encoding.
    const std::vector<Case> ordered{
        {"", "a"},
        {"B", "a"},
        {"error.type", "error_type"},
        {"z", eAcute}, // U+00E9 after its NFC composition
        {"f", eAcuteComposed},
        {"\xEF\xBF\xBF", "\xF0\x90\x80\x80"},
    };
    for (const auto& c : ordered) {
        EXPECT_LT(compareCanonically(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
        EXPECT_GT(compareCanonically(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
        EXPECT_TRUE(CanonicalLess{}(c.lower, c.higher));
    }

    // A map keyed with CanonicalLess must walk its keys in the same order, eAcute last.
    std::map<std::string, int, CanonicalLess> keys{{"b", 0}, {eAcute, 0}, {"a", 0}};
    std::vector<std::string> walked;
    for (const auto& entry : keys) {
        walked.push_back(entry.first);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"a", "b", eAcute}));
}

// Bytes that form a truncated but valid prefix become one replacement ("\xE2\x84" gives one),
// while overlong, surrogate and above-range sequences give one replacement per byte, since no
// prefix of them can become valid.
TEST(TextRepair, IllFormedBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string repaired;
    };
    const std::vector<Case> cases{
        {"valid", "a" + eAcute + family, "a" + eAcute + family},
        {"lone continuation", "a\x80z", "a" + replacement + "z"},
        {"bad lead bytes", "\xC0\xC1\xF5\xFF", replacement + replacement + replacement + replacement},
        {"truncated three-byte sequence is one subpart", "\xE2\x84z", replacement + "z"},
        {"truncated at end", "a\xF0\x9F\x91", "a" + replacement},
        {"overlong", "\xE0\x80\xAF", replacement + replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"above U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"lead without continuation", "\xC3(", replacement + "("},
    };
    for (const auto& c : cases) {
        // Validity must hold exactly for the rows whose repair changes nothing.
        EXPECT_EQ(isValidUTF8(c.bytes), c.bytes == c.repaired) << c.name;
        const std::string repaired = repairedUTF8(c.bytes);
        EXPECT_EQ(repaired, c.repaired) << c.name;
        // Whatever the input, the repaired output must be valid.
        EXPECT_TRUE(isValidUTF8(repaired)) << c.name;
    }
}

TEST(TextScalars, EncodingAndDecodingRoundTrip) {
    // Values on each side of the one-, two-, three- and four-byte encoding limits, up to the
    // largest scalar.
    const std::vector<char32_t> scalars{0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    std::string encoded;
    for (const char32_t scalar : scalars) {
        appendScalar(encoded, scalar);
    }
    EXPECT_TRUE(isValidUTF8(encoded));
    std::vector<char32_t> decoded;
    forEachScalar(encoded, [&](char32_t scalar) { decoded.push_back(scalar); });
    EXPECT_EQ(decoded, scalars);

    std::string notScalars;
    // Surrogates and values above 0x10FFFF are not scalars; each appends one U+FFFD.
    appendScalar(notScalars, 0xD800);
    appendScalar(notScalars, 0x110000);
    EXPECT_EQ(notScalars, replacement + replacement);
    EXPECT_TRUE(isASCII("plain\r\n text"));
    // A single non-ASCII scalar after a run of ASCII bytes makes the whole text non-ASCII.
    EXPECT_FALSE(isASCII("12345678" + eAcuteComposed));
}

// Letters, marks and every number category count: decimal digits from any script, superscripts,
// fractions, letter numbers and ideographs. Emoji, punctuation, spaces, format and control
// characters do not.
TEST(TextCategories, AlphanumericSetIsLettersMarksAndNumbers) {
    struct Case {
        char32_t scalar;
        bool alphanumeric;
    };
    const std::vector<Case> cases{
        {U'a', true},
        {U'Z', true},
        {U'7', true},
        {U'_', false},
        {U'-', false},
        {U' ', false},
        {U'/', false},
        {0xE9, true},
        {0x0301, true},
        {0x0663, true},
        {0x00B2, true},
        {0x2167, true},
        {0x4E2D, true},
        {0x1F600, false},
        {0x00A0, false},
        {0x200B, false},
        // Digits at both ends, a letter number (Roman numeral one), a fraction (No), more punctuation.
        {U'0', true},
        {U'9', true},
        {0x2160, true},
        {0x00BD, true},
        {U',', false},
        {U'|', false},
        {U'.', false},
        {0x00, false},
        {0x1F468, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAlphanumeric(c.scalar), c.alphanumeric) << std::hex << static_cast<unsigned>(c.scalar);
    }
}

} // namespace
} // namespace orvella::text
