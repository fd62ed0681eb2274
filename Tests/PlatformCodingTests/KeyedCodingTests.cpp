// Keyed coding rules checked through every back-end with the example records.
#include "SampleRecords.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace orvella {
namespace {

using namespace sample;

// A back-end: writes a tree to its bytes and reads them back, as a store or codec would, into a tree or, for
// a binary property list read in place, straight from the bytes.
struct Backend {
    // Label each test instance takes from the naming lambda in the suite instantiation, so it has
    // to be a valid test name with no spaces.
    const char* name;
    // Passed to the Decoder built over a read-back tree, and compared with CodingFormat::json to
    // skip rows marked JSON only; both property list back-ends carry propertyList here.
    CodingFormat format;
    // Left empty for the in-place back-end, which is safe only because readBack never calls it
    // when inPlace is set.
    std::function<CodingValue(const CodingValue&)> roundTrip;
    // When true, readBack writes property list bytes and decodes from a BinaryPropertyListDocument
    // over them instead of a rebuilt tree.
    bool inPlace = false;
};

// Built once in a function-local static and returned by reference, so the parameter generator and
// every test see the same three back-ends.
const std::vector<Backend>& backends() {
    static const std::vector<Backend> all{
        {"JSON", CodingFormat::json, [](const CodingValue& tree) { return readJSON(writeJSON(tree)); }},
        {"PropertyList", CodingFormat::propertyList,
         [](const CodingValue& tree) { return readPropertyListDocument(writePropertyListDocument(tree)); }},
        {"PropertyListInPlace", CodingFormat::propertyList, nullptr, true},
    };
    return all;
}

// Hands `use` the decoder of the tree as the back-end reads it back.
template <class Use> auto readBack(const Backend& backend, const CodingValue& tree, Use&& use) {
    // The bytes and the document live only until this branch returns, so `use` runs while both
    // exist and its result is passed straight out.
    if (backend.inPlace) {
        const auto bytes = writePropertyListDocument(tree);
        const BinaryPropertyListDocument document(bytes);
        return use(Decoder(document));
    }
    // The other back-ends rebuild a whole tree from their bytes first; the decoder gets the
    // back-end's format alongside it.
    const CodingValue read = backend.roundTrip(tree);
    return use(Decoder(read, backend.format));
}

// Encodes the value into a fresh tree, sends it through the back-end and decodes a T from what
// comes back, so equality with the input proves the round trip.
template <class T> T roundTripValue(const Backend& backend, const T& value) {
    CodingValue tree;
    encodeValue(tree, value);
    return readBack(backend, tree, [](const Decoder& decoder) { return decoder.decode<T>(); });
}

// Renders each Intent case as its case key plus payload, in the form the decode table's expected
// strings use: BeginBoost{fiveMinutes} gives "beginCoolNow 300".
std::string show(const Intent& intent) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, SelectProfile>) {
                // Indexing the raw-value table by the enum's ordinal relies on the table listing
                // cases in declaration order, as it does for Profile.
                return "selectProfile " + std::string(profileRawValues[static_cast<int>(value.profile)].raw);
            } else if constexpr (std::is_same_v<Case, BeginBoost>) {
                return "beginCoolNow " + std::to_string(static_cast<int>(value.duration));
            } else if constexpr (std::is_same_v<Case, StopBoost>) {
                return "stopCoolNow";
            } else {
                return "returnToAppleSystem";
            }
        },
        intent);
}
std::string show(Profile value) {
    return std::string(profileRawValues[static_cast<int>(value)].raw);
}
std::string show(BoostDuration value) {
    return std::to_string(static_cast<int>(value));
}
// Prints the enumerator name, not the written raw value: ioFailure shows as "ioFailure" although
// it is written as "io_failure".
std::string show(FailureCode value) {
    return value == FailureCode::ioFailure ? "ioFailure"
           : value == FailureCode::timeout ? "timeout"
                                           : "unknown";
}
template <class T> std::string show(T value) {
    return std::to_string(value);
}
// Shows the instant's raw count, so the 64-bit maximum can be compared digit for digit.
std::string show(MonotonicInstant value) {
    return std::to_string(value.rawValue());
}
// A record is shown by its name alone; rows use the name to tell which value of a repeated key was
// kept.
std::string show(const Reading& value) {
    return value.name;
}
// Only the element count is shown, so element values never reach a comparison.
std::string show(const std::vector<std::int64_t>& values) {
    return std::to_string(values.size()) + " values";
}

using Decode = std::function<std::string(const Decoder&)>;
// Builds a Decode that decodes a T and renders it with the matching show overload, so every row
// compares one string whatever its type.
template <class T> Decode as() {
    return [](const Decoder& in) { return show(in.decode<T>()); };
}

// One row of the decode table, run against every back-end unless jsonOnly excludes it.
struct DecodeCase {
    const char* name;
    // Text rows are parsed with readJSON before any back-end sees them; tree rows keep value kinds
    // that JSON text cannot express.
    std::variant<std::string, CodingValue> source; // JSON text, or a tree for records
    Decode decode;
    std::string expected; // the decoded value, or empty when decoding must fail
    // When set, decoding must throw DecodingError of this kind; when empty, the rendered value
    // must equal expected.
    std::optional<DecodingError::Kind> failure = std::nullopt;
    // Always compared when failure is set, so the default empty string asserts that the error is
    // reported at the root.
    std::string failurePath = "";
    std::string failureText = ""; // checked when not empty
    bool jsonOnly = false;        // holds a null, which property lists cannot carry
};

// A record document with one change, kept as a tree so dates and data keep their kinds in every back-end.
CodingValue changedReading(const std::function<void(CodingValue::Dictionary&)>& change) {
    // Starts from the encoded makeReading(1), so a row built here decodes to that record's name
    // unless its change breaks or replaces something.
    CodingValue tree;
    encodeValue(tree, makeReading(1));
    change(tree.dictionary());
    return tree;
}

// Replaces the first entry with this key where it stands, keeping key order; an absent key is
// appended at the end. Later duplicates stay untouched.
void setKey(CodingValue::Dictionary& entries, std::string_view key, CodingValue value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::string(key), std::move(value));
}

// Removes every entry with the key, duplicates included.
void removeKey(CodingValue::Dictionary& entries, std::string_view key) {
    std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
}

constexpr auto typeMismatch = DecodingError::Kind::typeMismatch;
constexpr auto dataCorrupted = DecodingError::Kind::dataCorrupted;
constexpr auto keyNotFound = DecodingError::Kind::keyNotFound;
constexpr auto valueNotFound = DecodingError::Kind::valueNotFound;
// Message expected when an enumeration-with-payload object holds no case key or more than one.
const std::string oneKey = "Invalid number of keys found, expected one.";

std::vector<DecodeCase> decodeCases() {
    return {
        {"UInt64 max", "18446744073709551615", as<std::uint64_t>(), "18446744073709551615"},
        {"instant max", "18446744073709551615", as<MonotonicInstant>(), "18446744073709551615"},
        {"UInt64 above max", "18446744073709551616", as<std::uint64_t>(), "", dataCorrupted},
        {"UInt64 negative", "-1", as<std::uint64_t>(), "", dataCorrupted},
        {"Int64 min", "-9223372036854775808", as<std::int64_t>(), "-9223372036854775808"},
        {"Int64 below min", "-9223372036854775809", as<std::int64_t>(), "", dataCorrupted},
        {"Int64 above max", "9223372036854775808", as<std::int64_t>(), "", dataCorrupted},
        {"UInt16 out of width", "70000", as<std::uint16_t>(), "", dataCorrupted, "",
         "Parsed number <70000> does not fit in UInt16."},
        {"whole real as integer", "3.0", as<std::int32_t>(), "3"},
        {"fraction as integer", "3.5", as<std::int32_t>(), "", dataCorrupted},
        // Only JSON keeps the literal; property lists store the real a JSON text was read as.
        {"real naming 2^53 as Int64", "9007199254740992.0", as<std::int64_t>(), "9007199254740992",
         std::nullopt, "", "", true},
        {"real rounded to 2^53 as Int64", "9007199254740993.0", as<std::int64_t>(), "", dataCorrupted, "",
         "Parsed number is not an exact Int64: its text names a whole number that a real cannot hold.", true},
        {"negative real rounded as Int64", "-9007199254740993.0", as<std::int64_t>(), "", dataCorrupted, "",
         "", true},
        {"exponent naming an integer exactly", "9.007199254740992e15", as<std::int64_t>(), "9007199254740992",
         std::nullopt, "", "", true},
        {"exponent beyond the last digit", "90071992547409920e-1", as<std::int64_t>(), "9007199254740992",
         std::nullopt, "", "", true},
        {"real naming a large UInt64", "18446744073709549568.0", as<std::uint64_t>(), "18446744073709549568",
         std::nullopt, "", "", true},
        {"real rounded as UInt64", "18446744073709549569.0", as<std::uint64_t>(), "", dataCorrupted, "", "",
         true},
        {"fraction below a real's precision as integer", "3.0000000000000001", as<std::int32_t>(), "",
         dataCorrupted, "", "", true},
        {"negative zero as integer", "-0.0", as<std::int32_t>(), "0", std::nullopt, "", "", true},
        {"real underflowing to zero as integer", "1e-400", as<std::int32_t>(), "", dataCorrupted, "", "",
         true},
        {"rounded real as double", "9007199254740993.0", as<double>(), "9007199254740992.000000",
         std::nullopt, "", "", true},
        {"string as integer", "\"3\"", as<std::int32_t>(), "", typeMismatch},
        {"integer as double", "7", as<double>(), "7.000000"},
        {"raw value", "\"balanced\"", as<Profile>(), "balanced"},
        {"raw value differing in case", "\"Balanced\"", as<Profile>(), "", dataCorrupted, "",
         "Cannot initialize Profile from invalid String value Balanced"},
        {"unknown string as unknown case", "\"ioFailure\"", as<FailureCode>(), "unknown"},
        {"snake-case raw value", "\"io_failure\"", as<FailureCode>(), "ioFailure"},
        {"number where a string raw value belongs", "3", as<FailureCode>(), "", typeMismatch},
        {"numeric raw value", "300", as<BoostDuration>(), "300"},
        {"numeric value naming no case", "301", as<BoostDuration>(), "", dataCorrupted, "",
         "Cannot initialize Duration from invalid UInt16 value 301"},
        {"numeric raw value as string", "\"300\"", as<BoostDuration>(), "", typeMismatch},
        {"payload case with label", R"({"beginCoolNow":{"duration":300}})", as<Intent>(), "beginCoolNow 300"},
        {"payload case unlabelled", R"({"selectProfile":{"_0":"balanced"}})", as<Intent>(),
         "selectProfile balanced"},
        {"case without payload", R"({"stopCoolNow":{}})", as<Intent>(), "stopCoolNow"},
        {"no case key", "{}", as<Intent>(), "", typeMismatch, "", oneKey},
        {"two case keys", R"({"stopCoolNow":{},"returnToAppleSystem":{}})", as<Intent>(), "", typeMismatch,
         "", oneKey},
        {"case key beside a key naming no case", R"({"stopCoolNow":{},"later":{}})", as<Intent>(),
         "stopCoolNow"},
        {"case payload with keys of its own", R"({"stopCoolNow":{"x":1}})", as<Intent>(), "stopCoolNow"},
        {"case value not an object", R"({"stopCoolNow":true})", as<Intent>(), "", typeMismatch,
         "stopCoolNow"},
        {"payload key missing", R"({"beginCoolNow":{}})", as<Intent>(), "", keyNotFound, "beginCoolNow"},
        {"payload enum as array", "[]", as<Intent>(), "", typeMismatch},
        {"record with extra key", changedReading([](auto& e) { setKey(e, "unexpected", CodingValue(true)); }),
         as<Reading>(), makeReading(1).name},
        // Written twice: the last of equal keys is the one read, whatever the first holds.
        {"repeated key", changedReading([](auto& e) { e.emplace_back("name", CodingValue("second")); }),
         as<Reading>(), "second"},
        {"repeated key whose last value fails",
         changedReading([](auto& e) { e.emplace_back("name", CodingValue(std::int64_t{2})); }), as<Reading>(),
         "", typeMismatch, "name"},
        {"record missing a required key", changedReading([](auto& e) { removeKey(e, "counter"); }),
         as<Reading>(), "", keyNotFound, "", "No value associated with key \"counter\"."},
        {"record missing a defaulted key", changedReading([](auto& e) { removeKey(e, "failure"); }),
         as<Reading>(), makeReading(1).name},
        {"record failing deep inside a list", changedReading([](auto& e) {
             // The duration 301 names no BoostDuration case, so this payload fails whenever
             // decoding reaches it.
             CodingValue::Dictionary payload{{"duration", CodingValue(std::int64_t{301})}};
             CodingValue::Dictionary intent{{"beginCoolNow", CodingValue(payload)}};
             // Element 0 is an empty object with no case key, so decoding stops there with
             // typeMismatch at intents.Index 0 and the bad payload in element 1 is never reached.
             setKey(e, "intents",
                    CodingValue(
                        CodingValue::Array{CodingValue(CodingValue::Dictionary{}), CodingValue(intent)}));
         }),
         as<Reading>(), "", typeMismatch, "intents.Index 0"},
        {"record failing in the second element", changedReading([](auto& e) {
             // The same bad payload, now alone in the list, so decoding reaches the duration and
             // reports dataCorrupted at intents.Index 0.beginCoolNow.duration.
             CodingValue::Dictionary payload{{"duration", CodingValue(std::int64_t{301})}};
             CodingValue::Dictionary intent{{"beginCoolNow", CodingValue(payload)}};
             setKey(e, "intents", CodingValue(CodingValue::Array{CodingValue(intent)}));
         }),
         as<Reading>(), "", dataCorrupted, "intents.Index 0.beginCoolNow.duration"},
        {"record as a string", "\"x\"", as<Reading>(), "", typeMismatch},
        {"null under a required key", changedReading([](auto& e) { setKey(e, "name", CodingValue()); }),
         as<Reading>(), "", valueNotFound, "name", "", true},
        {"null under an optional key", changedReading([](auto& e) { setKey(e, "demand", CodingValue()); }),
         as<Reading>(), makeReading(1).name, std::nullopt, "", "", true},
        {"null as a list element", R"([1,null])", as<std::vector<std::int64_t>>(), "", valueNotFound,
         "Index 1", "", true},
    };
}

// The instantiation below supplies one instance of each test per back-end.
class DecodeTable : public testing::TestWithParam<Backend> {};

TEST_P(DecodeTable, EveryCaseDecodesOrFailsAsExpected) {
    const Backend& backend = GetParam();
    // Rows run in a loop under SCOPED_TRACE instead of as separate tests, so a failed expectation
    // names its row without stopping the rest.
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        // Both property list back-ends have format propertyList, so rows holding a null run only
        // on JSON.
        if (c.jsonOnly && backend.format != CodingFormat::json) {
            continue;
        }
        // A success row compares the rendered value; a failure row must throw DecodingError, and
        // any other exception escapes and fails the whole test, not just the row.
        const auto check = [&c](const Decoder& decoder) {
            if (!c.failure) {
                EXPECT_EQ(c.decode(decoder), c.expected);
                return;
            }
            try {
                const std::string value = c.decode(decoder);
                // Reaching this means decoding succeeded where a failure was required; the decoded
                // text is printed.
                ADD_FAILURE() << "decoded " << value;
            } catch (const DecodingError& error) {
                EXPECT_EQ(error.kind(), *c.failure) << error.what();
                EXPECT_EQ(error.codingPathString(), c.failurePath) << error.what();
                // Text is checked only for rows that give one; the other failures are pinned by
                // kind and path alone.
                if (!c.failureText.empty()) {
                    EXPECT_EQ(error.debugDescription(), c.failureText);
                }
            }
        };
        // JSON text is read as it stands; trees, and text for other back-ends, go through the back-end's
        // bytes.
        const auto* text = std::get_if<std::string>(&c.source);
        // For other back-ends the text is parsed once and only the parsed value is written to
        // their bytes, so they never see the literal; rows that depend on it are marked JSON only.
        if (text != nullptr && backend.format == CodingFormat::json) {
            const CodingValue tree = readJSON(*text);
            check(Decoder(tree, backend.format));
        } else {
            // The in-place back-end is handled inside readBack, so this one branch serves both
            // property list forms.
            readBack(backend, text == nullptr ? std::get<CodingValue>(c.source) : readJSON(*text), check);
        }
    }
}

// Seeds 1 to 3 cover both values of active and a record without demand: seed 3 gives 3 % 3 == 0,
// so demand stays empty.
TEST_P(DecodeTable, RecordsRoundTripWithAbsentOptionalsLeftOut) {
    const Backend& backend = GetParam();
    for (int seed : {1, 2, 3}) {
        const Reading reading = makeReading(seed);
        EXPECT_EQ(roundTripValue(backend, reading), reading) << seed;
    }
    // A default Reading has no demand or note, so the encoder must leave both keys out rather than
    // write null, while the empty history is still written as an array.
    Reading empty;
    CodingValue tree;
    encodeValue(tree, empty);
    EXPECT_EQ(tree.find("demand"), nullptr);
    EXPECT_EQ(tree.find("note"), nullptr);
    ASSERT_NE(tree.find("history"), nullptr);
    EXPECT_EQ(tree.find("history")->kind(), CodingValue::Kind::array);
    EXPECT_EQ(roundTripValue(backend, empty), empty);

    // One value of every Intent case, including the two without payload.
    const std::vector<Intent> intents{SelectProfile{Profile::quiet}, BeginBoost{BoostDuration::tenMinutes},
                                      StopBoost{}, ReturnToSystem{}};
    EXPECT_EQ(roundTripValue(backend, intents), intents);
}

// ValuesIn copies the back-ends into parameters; the lambda names the instances JSON, PropertyList
// and PropertyListInPlace.
INSTANTIATE_TEST_SUITE_P(Backends, DecodeTable, testing::ValuesIn(backends()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyedEncoding, WritesFieldsInDeclarationOrderAndPayloadEnumsAsOneKeyObjects) {
    CodingValue tree;
    encodeValue(tree, makeReading(3)); // no demand, no note
    // Keys are collected in stored order, which for a written record is the order of the encode
    // calls.
    std::vector<std::string> keys;
    for (const auto& entry : tree.dictionary()) {
        keys.push_back(entry.first);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "offset", "counter", "port", "celsius", "active",
                                              "wallTime", "timestamp", "history", "intents", "profile",
                                              "failure", "payload"}));
    // A labelled payload uses the field name, SelectProfile's unnamed field goes under "_0", and a
    // case without payload still gets an empty object.
    EXPECT_EQ(
        encodeJSON(std::vector<Intent>{SelectProfile{Profile::balanced},
                                       BeginBoost{BoostDuration::fiveMinutes}, StopBoost{}}),
        R"([{"selectProfile":{"_0":"balanced"}},{"beginCoolNow":{"duration":300}},{"stopCoolNow":{}}])");
}

// Each case writes one value into a fresh tree and compares exact JSON text, so number formatting
// is pinned as well as content.
TEST(JSONCoder, WritesExactIntegersDatesDataAndUpperCaseUUIDs) {
    struct Case {
        std::function<void(CodingValue&)> encode;
        std::string json;
    };
    // Integers at the 64-bit edges are written digit for digit, bytes become a base64 string, and
    // UUIDs print in upper case.
    const std::vector<Case> cases{
        {[](CodingValue& v) { encodeValue(v, std::numeric_limits<std::uint64_t>::max()); },
         "18446744073709551615"},
        {[](CodingValue& v) { encodeValue(v, std::numeric_limits<std::int64_t>::min()); },
         "-9223372036854775808"},
        {[](CodingValue& v) { encodeValue(v, MonotonicInstant(18446744073709551615ULL)); },
         "18446744073709551615"},
        {[](CodingValue& v) { encodeValue(v, 0.1); }, "0.1"},
        // Whole doubles keep a fraction so they read back as doubles; "-0" would come back as integer 0.
        {[](CodingValue& v) { encodeValue(v, -0.0); }, "-0.0"},
        {[](CodingValue& v) { encodeValue(v, -9223372036854775808.0); }, "-9223372036854775808.0"},
        {[](CodingValue& v) { encodeValue(v, 1e300); }, "1e+300"},
        {[](CodingValue& v) { encodeValue(v, Date(786297600.5)); }, "786297600.5"},
        {[](CodingValue& v) {
             // Five bytes are not a multiple of three, so the base64 text ends in padding.
             encodeValue(v, std::vector<std::uint8_t>{0, 1, 2, 254, 255});
         },
         "\"AAEC/v8=\""},
        {[](CodingValue& v) { encodeValue(v, *UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")); },
         "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\""},
        {[](CodingValue& v) { encodeValue(v, std::string("q\"\\\n\x01 \xff")); },
         "\"q\\\"\\\\\\n\\u0001 \xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        CodingValue tree;
        c.encode(tree);
        EXPECT_EQ(writeJSON(tree), c.json);
    }
    // The text check alone does not show the sign survives decoding; signbit proves "-0.0" reads
    // back as negative zero.
    EXPECT_TRUE(std::signbit(decodeJSON<double>(encodeJSON(-0.0))));
}

// A value JSON cannot write must fail at encode time, carrying the path down to the bad element.
TEST(JSONCoder, RefusesNonFiniteDoublesWithThePathOfTheValue) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        Reading reading = makeReading(1);
        // The bad value is the second element and the rest of the record is valid, so the path is
        // history then Index 1.
        reading.history = {1.0, bad};
        try {
            encodeJSON(reading);
            ADD_FAILURE() << "encoded " << bad;
        } catch (const EncodingError& error) {
            // Only the path is checked, not the error's message.
            EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"history", "Index 1"}));
        }
    }
}

// Each malformed text, including 600 nested arrays, must fail as dataCorrupted with an empty
// coding path, since readJSON fails before any value is decoded.
TEST(JSONCoder, RejectsMalformedTextAndDepthBombs) {
    const std::vector<std::string> bad{"",     "{",   "{\"a\":}",
                                       "[1,]", "nul", "\"\xff\"",
                                       "1 2",  "NaN", std::string(600, '[') + std::string(600, ']')};
    for (const auto& text : bad) {
        try {
            readJSON(text);
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), dataCorrupted);
            EXPECT_TRUE(error.codingPath().empty());
        }
    }
    // 500 levels lies within the reader's depth limit; the tests below pin it exactly, reading 512
    // levels and refusing 513.
    EXPECT_NO_THROW(readJSON(std::string(500, '[') + std::string(500, ']')));
}

// What the reader keeps of each kind of value, at the edges of the grammar.
TEST(JSONCoder, ReadsEachValueAsTheTreeKeepsIt) {
    struct Case {
        std::string text;
        CodingValue tree;
    };
    // "-0" reads as integer 0, integers beyond the 64-bit ranges fall back to reals, and 1e-400
    // underflows to 0.0 while 1e400 is refused in the next test.
    const std::vector<Case> cases{
        {"\xEF\xBB\xBF [ ]\t\r\n", CodingValue(CodingValue::Array{})},
        {"-0", CodingValue(std::int64_t{0})},
        {"18446744073709551615", CodingValue(std::numeric_limits<std::uint64_t>::max())},
        {"-9223372036854775808", CodingValue(std::numeric_limits<std::int64_t>::min())},
        {"18446744073709551616", CodingValue(18446744073709551616.0)},
        {"-9223372036854775809", CodingValue(-9223372036854775808.0)},
        {"1e-400", CodingValue(0.0)},
        {"-1.5E+3", CodingValue(-1500.0)},
        {R"("\u00e9\ud83d\ude00 \"\\\/\b\f\n\r\t")", CodingValue("\xC3\xA9\xF0\x9F\x98\x80 \"\\/\b\f\n\r\t")},
        {"\"\xE6\x97\xA5\\u0000\"", CodingValue(std::string("\xE6\x97\xA5\0", 4))},
        {R"({"a":{"b":[true,false,null]},"c":"d"})",
         CodingValue(CodingValue::Dictionary{
             {"a", CodingValue(CodingValue::Dictionary{
                       {"b", CodingValue(CodingValue::Array{CodingValue(true), CodingValue(false), CodingValue()})}})},
             {"c", CodingValue("d")}})},
        {std::string(512, '[') + std::string(512, ']'),
         [] {
             // One innermost array plus 511 wrappings makes 512 levels, the deepest nesting
             // accepted.
             CodingValue tree(CodingValue::Array{});
             for (int level = 1; level < 512; ++level) {
                 tree = CodingValue(CodingValue::Array{tree});
             }
             return tree;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readJSON(c.text), c.tree) << c.text;
    }
    // A whole real whose text names another number is kept apart: no integer field takes it.
    EXPECT_TRUE(readJSON("9007199254740993.0").realWasRounded());
    // One below Int64's minimum reads as a real equal to that minimum, so it is flagged; exact
    // whole reals such as 4900.0 are not.
    EXPECT_TRUE(readJSON("-9223372036854775809").realWasRounded());
    EXPECT_FALSE(readJSON("9007199254740992.0").realWasRounded());
    EXPECT_FALSE(readJSON("4900.0").realWasRounded());
}

// Text a strict reader refuses; a NUL byte ends nothing, not even after a complete value.
TEST(JSONCoder, RejectsTextOutsideTheGrammar) {
    // Only the exception type is checked here, not kind or path. The list covers a cut-off byte
    // order mark, NUL bytes, unpaired surrogate escapes, raw control characters, invalid UTF-8,
    // malformed numbers, trailing text and 513 levels of nesting.
    const std::vector<std::string> bad{"\xEF\xBB",
                                       std::string("1\0", 2),
                                       std::string("{}\0{", 4),
                                       "\"\\ud800\"",
                                       "\"\\ud800\\u0041\"",
                                       "\"\\udc00\"",
                                       "\"a\x01\"",
                                       "\"\\x\"",
                                       "\"\\u12g4\"",
                                       "\"\xC0\xAF\"",
                                       "\"\xED\xA0\x80\"",
                                       "01",
                                       "1.",
                                       "-",
                                       "1e",
                                       "+1",
                                       ".5",
                                       "1e400",
                                       "-1e400",
                                       "[1]x",
                                       "{\"a\" 1}",
                                       "{1:2}",
                                       "tru",
                                       "[1 2]",
                                       "\"abc",
                                       std::string(513, '[') + std::string(513, ']')};
    for (const auto& text : bad) {
        EXPECT_THROW(readJSON(text), DecodingError) << text;
    }
}

// Parsing keeps one entry per key holding the last value written, so "a" reads 3 and the
// dictionary has two entries.
TEST(JSONCoder, KeepsTheLastOfDuplicateKeysAndAcceptsLowerCaseUUIDs) {
    EXPECT_EQ(decodeJSON<Profile>("\"quiet\""), Profile::quiet);
    const CodingValue tree = readJSON(R"({"a":1,"b":2,"a":3})");
    ASSERT_EQ(tree.dictionary().size(), 2u);
    EXPECT_EQ(tree.find("a")->signedInteger(), 3);
    // Lower-case hex is accepted on read but still prints in upper case.
    EXPECT_EQ(decodeJSON<UUID>("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"").uuidString(),
              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The hyphenated form is required; the same digits without hyphens fail to decode.
    EXPECT_THROW(decodeJSON<UUID>("\"e621e1f8c36c495a93fc0c247a3e6e5f\""), DecodingError);
    // Three characters are not a multiple of four, so this base64 text is refused when decoding
    // bytes.
    EXPECT_THROW(decodeJSON<std::vector<std::uint8_t>>("\"AAE\""), DecodingError);
}

} // namespace
} // namespace orvella
