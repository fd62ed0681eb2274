// Cleaning of event names and metadata: cuts by character, replacement by scalar, denied keys, key order.
#include <Platform/Text/Text.hpp>
#include <ThermalLogging/Support/LogSanitizer.hpp>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella {
namespace {

// Fixed UTF-8 inputs for the cases below. combiningAcute is one scalar that joins the letter
// before it into a single character, so scalar counts and character counts differ.
const std::string combiningAcute = "\xCC\x81";
const std::string eAcuteComposed = "\xC3\xA9";
const std::string kelvin = "\xE2\x84\xAA";
const std::string capitalIDot = "\xC4\xB0";
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";

// Concatenates piece the given number of times; zero gives an empty string.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Zero-pads to two digits so that keys sort by number: "k02" comes before "k10". Without padding,
// "k10" would sort before "k2" and the first-sixteen check would pick the wrong keys.
std::string numbered(const char* prefix, int number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%02d", prefix, number);
    return buffer;
}

struct EventCase {
    const char* name;
    std::string input;
    std::string expected;
};

// The limit is 64 characters, counted by character and not by byte or scalar. Replacement works
// per scalar, outer separators are trimmed, and an empty result becomes "invalid_event".
TEST(LogSanitizerEvent, CutsReplacesAndTrims) {
    // Seventy "e"+accent characters are cut to 64. Each accent becomes '_', giving "e_" 64 times,
    // and the last '_' is trailing and trimmed; pop_back builds that 127-byte result.
    std::string alternating = repeated("e_", 64);
    alternating.pop_back();
    const std::vector<EventCase> cases{
        {"kept", "agent.monitoring_start", "agent.monitoring_start"},
        {"spaces and punctuation", "  Agent Start!  ", "Agent_Start"},
        {"only separators", "..__--", "invalid_event"},
        {"empty", "", "invalid_event"},
        {"only non-ascii", "\xC3\xA9\xC3\xA9\xC3\xA9", "invalid_event"},
        {"cut at 64 characters", repeated("a", 100), repeated("a", 64)},
        {"combining marks: one character, two scalars", repeated("e" + combiningAcute, 70), alternating},
        {"crlf is one character when cutting", "\r\n" + repeated("a", 63) + "b", repeated("a", 63)},
        {"crlf is two scalars when replacing", "a\r\nb", "a__b"},
        {"emoji sequence replaced per scalar", "a" + family + "b", "a_____b"},
        {"kelvin sign is not a letter here", "x" + kelvin + "y", "x_y"},
        {"ill-formed bytes", "bad\xFF\xFE.name", "bad__.name"},
        {"inner separators kept", "-a.b_c-d.", "a.b_c-d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogSanitizer::event(c.input), c.expected) << c.name;
    }
}

// Each key contains a denied fragment in some case and position, even inside a longer word such as
// "curl" or "xauthorization_id". A match removes the whole entry, not just the fragment.
TEST(LogSanitizerMetadata, DropsKeysHoldingADeniedFragmentAnywhere) {
    const std::vector<std::string> denied{
        "Path",
        "homeDir",
        "user_email",
        "xauthorization_id",
        "curl",
        "API_TOKEN",
        "account_id",
        "argv_argument",
        "commandLine",
        "Cookie",
        "documentName",
        "password_hash",
        "client.secret",
        "SerialNumber",
        "USERNAME",
        "TO" + kelvin + "EN",       // lower-cases to "token"
        "path" + combiningAcute,    // the fragment is matched scalar by scalar
        repeated("x", 60) + "path", // the test sees the key before it is cut
    };
    for (const auto& key : denied) {
        EXPECT_TRUE(LogSanitizer::metadata({{key, "v"}}).empty()) << key;
    }
}

struct KeyCase {
    const char* name;
    std::string input;
    std::string expected; // empty: the entry is dropped
};

// Keys are stricter than events: dots and dashes become '_', outer underscores are trimmed, the
// cut is 48 characters, and an empty result drops the entry. Fifty "e"+accent characters cut to 48
// give "e_" 48 times, then the trailing '_' is trimmed.
TEST(LogSanitizerMetadata, CleansKeys) {
    const std::vector<KeyCase> cases{
        {"snake case kept", "error_type", "error_type"},
        {"plain", "outcome", "outcome"},
        {"dot and dash replaced", "error.type-code", "error_type_code"},
        {"underscores trimmed", "__reason__", "reason"},
        {"only underscores", "__", ""},
        {"non-ascii only", eAcuteComposed, ""},
        {"cut at 48 characters", repeated("k", 60), repeated("k", 48)},
        {"combining marks cut by character", repeated("e" + combiningAcute, 50), repeated("e_", 47) + "e"},
        {"full lower-casing of U+0130 keeps it apart from email", "EMA" + capitalIDot + "L", "EMA_L"},
        {"ill-formed bytes",
         "a\xFF"
         "b",
         "a_b"},
    };
    for (const auto& c : cases) {
        // A value of "v" keeps value cleaning out of these cases, so only the key decides the
        // result.
        const auto cleaned = LogSanitizer::metadata({{c.input, "v"}});
        if (c.expected.empty()) {
            EXPECT_TRUE(cleaned.empty()) << c.name;
        } else {
            EXPECT_EQ(cleaned, (EventMetadata{{c.expected, "v"}})) << c.name;
        }
    }
}

struct ValueCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Control and format scalars each become one space, so CRLF gives two. Other scalars, including
// non-ASCII letters and combining marks, are kept, and ill-formed bytes become the replacement
// character. The 256-character cut counts characters after replacement.
TEST(LogSanitizerMetadata, CleansValues) {
    const std::vector<ValueCase> cases{
        {"controls become spaces", "a\nb\tc", "a b c"},
        {"crlf becomes two spaces", "a\r\nb", "a  b"},
        {"zero width space is a format character",
         "a\xE2\x80\x8B"
         "b",
         "a b"},
        {"byte order mark too",
         "\xEF\xBB\xBF"
         "x",
         " x"},
        {"other scalars kept", "caf" + eAcuteComposed + " e" + combiningAcute + " " + kelvin,
         "caf" + eAcuteComposed + " e" + combiningAcute + " " + kelvin},
        {"cut at 256 characters", repeated("v", 300), repeated("v", 256)},
        {"combining marks cut by character", repeated("e" + combiningAcute, 300),
         repeated("e" + combiningAcute, 256)},
        // Each family becomes three emoji and two spaces, so the cut must come after the replacement.
        {"cut counts characters after replacement", repeated(family, 100),
         text::prefixCharacters(repeated("\xF0\x9F\x91\xA8 \xF0\x9F\x91\xA9 \xF0\x9F\x91\xA7", 100), 256)},
        {"ill-formed bytes repaired", "ok\xFF", "ok\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogSanitizer::metadata({{"key", c.input}}), (EventMetadata{{"key", c.expected}})) << c.name;
    }
    // The cut keeps exactly 256 characters, not fewer, because replacement split each family into
    // separate characters before counting.
    EXPECT_EQ(text::characterCount(LogSanitizer::metadata({{"key", repeated(family, 100)}}).at("key")), 256u);
}

// Keys are visited in sorted order and only the first sixteen stored entries are kept: of
// k00..k19, k16 to k19 are dropped.
TEST(LogSanitizerMetadata, WalksKeysInOrderAndKeepsSixteenStoredEntries) {
    EXPECT_TRUE(LogSanitizer::metadata({}).empty());

    EventMetadata twenty;
    EventMetadata firstSixteen;
    for (int i = 0; i < 20; ++i) {
        twenty[numbered("k", i)] = std::to_string(i);
        if (i < 16) {
            firstSixteen[numbered("k", i)] = std::to_string(i);
        }
    }
    EXPECT_EQ(LogSanitizer::metadata(twenty), firstSixteen);

    // Skipped entries take no place.
    EventMetadata mixed;
    EventMetadata allowed;
    for (int i = 1; i <= 5; ++i) {
        mixed["a" + std::to_string(i) + "_path"] = "/Users/someone";
    }
    mixed["a0_"] = "v";
    mixed["a0"] = "first";
    for (int i = 1; i <= 15; ++i) {
        mixed[numbered("b", i)] = "v";
        allowed[numbered("b", i)] = "v";
    }
    allowed["a0"] = "first"; // "a0" sorts before "a0_", which cleans to the same key
    EXPECT_EQ(LogSanitizer::metadata(mixed), allowed);

    // "." sorts below "_", so 'error.type' wins over "error_type".
    EXPECT_EQ(LogSanitizer::metadata({{"error_type", "second"}, {"error.type", "first"}}),
              (EventMetadata{{"error_type", "first"}}));
}

// Ordering compares keys in composed form. The accented key then sorts after every "f" key, so
// f00..f15 fill the sixteen slots and it is left out. Ordering by raw bytes would put it first and
// push out f15.
TEST(LogSanitizerMetadata, OrdersKeysByTheirCanonicalForms) {
    // Decomposed "e" + U+0301 comes before "f" byte-wise but after it as U+00E9.
    EventMetadata input{{"e" + combiningAcute, "accent"}};
    EventMetadata expected;
    for (int i = 0; i < 16; ++i) {
        input[numbered("f", i)] = "v";
        expected[numbered("f", i)] = "v";
    }
    EXPECT_EQ(LogSanitizer::metadata(input), expected);
}

} // namespace
} // namespace orvella
