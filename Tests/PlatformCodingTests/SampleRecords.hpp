// Example records written the way domain records use the keyed coding: an enumeration by string raw
// value, one by number, one that reads unknown strings as a case, an enumeration with payload and a record
// with every field type. Shared by the tests, the decoding fuzzer and the coding benchmark.
#pragma once

#include <Platform/Coding/Coding.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::sample {

// Written as the strings in profileRawValues; the tests render a Profile by indexing that table
// with the enumerator's ordinal, so both must keep the same order.
enum class Profile { quiet, balanced, performance };
inline constexpr EnumCaseTable<Profile, std::string_view, 3> profileRawValues{
    {{Profile::quiet, "quiet"}, {Profile::balanced, "balanced"}, {Profile::performance, "performance"}}};

// Returns no value for any string outside the table; matching is by exact text, so "Balanced" is
// refused.
inline std::optional<Profile> profileFromRaw(std::string_view raw) {
    return caseWithRawValue(profileRawValues, raw);
}
inline void encodeValue(CodingValue& out, Profile value) {
    encodeValue(out, rawValueIn(profileRawValues, value));
}
// The name "Profile" appears in the failure message, as in "Cannot initialize Profile from invalid
// String value Balanced".
inline Profile decodeValue(const Decoder& in, As<Profile>) {
    return decodeStringRawValue<Profile>(in, "Profile", profileFromRaw);
}

// Raw value: a length in seconds as an unsigned 16-bit number.
enum class BoostDuration : std::uint16_t { fiveMinutes = 300, tenMinutes = 600 };
// Written as its bare 16-bit number: fiveMinutes becomes 300.
inline void encodeValue(CodingValue& out, BoostDuration value) {
    encodeValue(out, static_cast<std::uint16_t>(value));
}
// Reads a UInt16 first, so "300" as text fails as a type mismatch and 70000 fails the width check
// before any case test; a fitting number other than 300 or 600, such as 301, goes to
// invalidRawValue, which the tests show failing as dataCorrupted.
inline BoostDuration decodeValue(const Decoder& in, As<BoostDuration>) {
    const auto raw = in.decode<std::uint16_t>();
    if (raw != 300 && raw != 600) {
        in.invalidRawValue("Duration", "UInt16", std::to_string(raw));
    }
    return static_cast<BoostDuration>(raw);
}

// Any unknown string reads as `unknown`; other kinds still fail.
enum class FailureCode { ioFailure, timeout, unknown };
// The table is indexed by ordinal, so its order must follow the enumerators; ioFailure is written
// as "io_failure".
inline void encodeValue(CodingValue& out, FailureCode value) {
    static constexpr std::array<std::string_view, 3> raw{"io_failure", "timeout", "unknown"};
    encodeValue(out, raw[static_cast<std::size_t>(value)]);
}
// Any string other than the two known raw values, the enumerator name "ioFailure" included, reads
// as unknown; a value that is not a string still throws from decode<std::string>.
inline FailureCode decodeValue(const Decoder& in, As<FailureCode>) {
    const std::string raw = in.decode<std::string>();
    if (raw == "io_failure") {
        return FailureCode::ioFailure;
    }
    if (raw == "timeout") {
        return FailureCode::timeout;
    }
    return FailureCode::unknown;
}

struct SelectProfile {
    Profile profile;
    friend bool operator==(const SelectProfile&, const SelectProfile&) = default;
};
struct BeginBoost {
    BoostDuration duration;
    friend bool operator==(const BeginBoost&, const BeginBoost&) = default;
};
struct StopBoost {
    friend bool operator==(const StopBoost&, const StopBoost&) = default;
};
struct ReturnToSystem {
    friend bool operator==(const ReturnToSystem&, const ReturnToSystem&) = default;
};
using Intent = std::variant<SelectProfile, BeginBoost, StopBoost, ReturnToSystem>;
// Indexed by the variant's index when writing and by singleCase's result when reading, so the
// order must match Intent's alternatives.
inline constexpr std::array<std::string_view, 4> intentCases{"selectProfile", "beginCoolNow", "stopCoolNow",
                                                             "returnToAppleSystem"};

// Writes one key naming the case, holding a nested object that is created for every case, so
// StopBoost and ReturnToSystem still write an empty object.
inline void encodeValue(CodingValue& out, const Intent& intent) {
    KeyedEncoder object(out);
    KeyedEncoder payload = object.nested(intentCases[intent.index()]);
    if (const auto* select = std::get_if<SelectProfile>(&intent)) {
        payload.encode("_0", select->profile);
    } else if (const auto* begin = std::get_if<BeginBoost>(&intent)) {
        payload.encode("duration", begin->duration);
    }
}
// By the decode table, singleCase ignores keys that name no case, while none or two case keys fail
// as typeMismatch.
inline Intent decodeValue(const Decoder& in, As<Intent>) {
    KeyedDecoder object(in);
    const std::size_t which = object.singleCase(intentCases);
    KeyedDecoder payload = object.nested(intentCases[which]);
    // Follows intentCases order: 0 is SelectProfile, 1 BeginBoost, 2 StopBoost, and any other
    // index ReturnToSystem.
    switch (which) {
    case 0:
        return SelectProfile{payload.decode<Profile>("_0")};
    case 1:
        return BeginBoost{payload.decode<BoostDuration>("duration")};
    case 2:
        return StopBoost{};
    default:
        return ReturnToSystem{};
    }
}

// One field of each kind the coding handles; the defaulted equality lets tests compare whole
// records after a round trip.
struct Reading {
    UUID id;
    std::string name;
    std::int64_t offset = 0;
    std::uint64_t counter = 0;
    std::uint16_t port = 0;
    double celsius = 0;
    bool active = false;
    Date wallTime;
    MonotonicInstant timestamp{0};
    // The two optionals are left out of the encoding when empty rather than written as null.
    std::optional<double> demand;
    std::optional<std::string> note;
    std::vector<double> history;
    std::vector<Intent> intents;
    Profile profile = Profile::quiet;
    FailureCode failure = FailureCode::unknown;
    std::vector<std::uint8_t> payload;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// Key order in the written object follows these calls, which the encoding test checks.
inline void encodeValue(CodingValue& out, const Reading& value) {
    KeyedEncoder object(out);
    object.encode("id", value.id);
    object.encode("name", value.name);
    object.encode("offset", value.offset);
    object.encode("counter", value.counter);
    object.encode("port", value.port);
    object.encode("celsius", value.celsius);
    object.encode("active", value.active);
    object.encode("wallTime", value.wallTime);
    object.encode("timestamp", value.timestamp);
    object.encodeIfPresent("demand", value.demand);
    object.encodeIfPresent("note", value.note);
    object.encode("history", value.history);
    object.encode("intents", value.intents);
    object.encode("profile", value.profile);
    object.encode("failure", value.failure);
    object.encode("payload", value.payload);
}

// Fields decode in this order, so when several are bad the first one here is the one reported; a
// missing required key fails with keyNotFound.
inline Reading decodeValue(const Decoder& in, As<Reading>) {
    KeyedDecoder object(in);
    Reading value;
    value.id = object.decode<UUID>("id");
    value.name = object.decode<std::string>("name");
    value.offset = object.decode<std::int64_t>("offset");
    value.counter = object.decode<std::uint64_t>("counter");
    value.port = object.decode<std::uint16_t>("port");
    value.celsius = object.decode<double>("celsius");
    value.active = object.decode<bool>("active");
    value.wallTime = object.decode<Date>("wallTime");
    value.timestamp = object.decode<MonotonicInstant>("timestamp");
    // A missing key or a null both give an empty optional, as the null-under-an-optional-key row
    // shows.
    value.demand = object.decodeIfPresent<double>("demand");
    value.note = object.decodeIfPresent<std::string>("note");
    value.history = object.decode<std::vector<double>>("history");
    value.intents = object.decode<std::vector<Intent>>("intents");
    value.profile = object.decode<Profile>("profile");
    // Tolerant: a missing failure code defaults, as some records' decoders do.
    value.failure = object.decodeOr<FailureCode>("failure", FailureCode::unknown);
    value.payload = object.decode<std::vector<std::uint8_t>>("payload");
    return value;
}

// Fills fields with edge values shifted by seed: seed 1 gives offset -9223372036854775807 and
// counter 18446744073709551614, while port and timestamp sit at their maxima.
inline Reading makeReading(int seed) {
    Reading value;
    value.id = *UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Quotes and a non-ASCII degree sign make every back-end escape or carry non-trivial text.
    value.name = "sensor " + std::to_string(seed) + " \"Tdie\" °C";
    value.offset = -9223372036854775807LL - 1 + seed;
    value.counter = 18446744073709551615ULL - static_cast<std::uint64_t>(seed);
    value.port = 65535;
    value.celsius = 41.25 + seed;
    value.active = seed % 2 == 0;
    value.wallTime = Date(786297600.125 + seed);
    value.timestamp = MonotonicInstant(18446744073709551615ULL);
    // Multiples of 3 leave demand empty, e.g. seed 3; seed 2 gets 0.2.
    if (seed % 3 != 0) {
        value.demand = 0.1 * seed;
    }
    // Includes zero, a negative and a very small value, which must come back exactly.
    value.history = {0.0, -1.5, 1e-300, 12345.678};
    value.intents = {SelectProfile{Profile::balanced}, BeginBoost{BoostDuration::fiveMinutes}, StopBoost{}};
    value.profile = Profile::performance;
    value.failure = FailureCode::ioFailure;
    value.payload = {0, 1, 2, 254, 255};
    return value;
}

} // namespace orvella::sample
