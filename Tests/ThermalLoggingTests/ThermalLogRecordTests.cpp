/*
 * Tests the JSON line form of ThermalLogRecord. Each line is compact, keys are sorted bytewise at
 * both levels, and it ends in exactly one line feed. Strings are escaped, with multibyte UTF-8
 * kept as-is, and timestamps are UTC with whole seconds. Invalid UTF-8 throws
 * ThermalLogRecordCodingError, and decoding accepts only lines that have every key with the right
 * type and value. agentRecord gives a fixed record that each test then alters.
 */
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <algorithm>
#include <gtest/gtest.h>

namespace orvella::thermal_log_record_tests {
namespace {

using namespace std::chrono;

// 2026-12-12T18:30:05Z
const WallClockTime someSecond{seconds{1797100205}};

// The fields are, in order: schema 1, the fixed second, component "agent", level notice, the
// event, process identifier 4242 and the metadata. Empty metadata encodes as {}.
ThermalLogRecord agentRecord(EventMetadata metadata = {}) {
    return ThermalLogRecord{
        1, someSecond, "agent", ThermalLogLevel::notice, "agent.monitoring_start", 4242, std::move(metadata)};
}

TEST(ThermalLogRecordTests, LineHasSortedKeysCompactFormAndOneFinalLineFeed) {
    EXPECT_EQ(
        encodeJSONLine(agentRecord()),
        "{\"component\":\"agent\",\"event\":\"agent.monitoring_start\",\"level\":\"notice\",\"metadata\":{},"
        "\"processIdentifier\":4242,\"schema\":1,\"timestamp\":\"2026-12-12T18:30:05Z\"}\n");
    // The keys go in unsorted, and "M" comes out before "a" because uppercase letters sort before
    // lowercase ones in byte order.
    const auto line = encodeJSONLine(agentRecord({{"z", "1"}, {"a", "2"}, {"M", "3"}}));
    EXPECT_NE(line.find(R"("metadata":{"M":"3","a":"2","z":"1"},"processIdentifier")"), std::string::npos)
        << line;
}

TEST(ThermalLogRecordTests, StringsAreEscapedAsWritten) {
    struct Case {
        std::string value;
        std::string written;
    };
    const Case cases[] = {
        {"a/b", R"("a\/b")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\xA5", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\xA5\""},
        {"line\nbreak\x01", R"("line\nbreak\u0001")"},
    };
    for (const auto& c : cases) {
        const auto line = encodeJSONLine(agentRecord({{"v", c.value}}));
        EXPECT_NE(line.find("\"v\":" + c.written), std::string::npos) << line;
        // Escaping embedded line feeds leaves the terminator as the only raw '\n', so one record
        // always takes exactly one line.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_EQ(line.back(), '\n');
        // Decoding must give back the exact original value, escapes and all.
        EXPECT_EQ(decodeThermalLogRecord(line).metadata.at("v"), c.value);
    }
}

TEST(ThermalLogRecordTests, TimestampDropsTheFractionOfTheSecond) {
    struct Case {
        WallClockTime time;
        std::string text;
    };
    // A fraction just short of a full second still yields the same second. Half a second before
    // the epoch rounds down to the previous second rather than toward zero, and a leap-day instant
    // is also checked.
    const Case cases[] = {
        {someSecond + milliseconds{999}, "2026-12-12T18:30:05Z"},
        {someSecond + nanoseconds{999'999'999}, "2026-12-12T18:30:05Z"},
        {WallClockTime{}, "1970-01-01T00:00:00Z"},
        {WallClockTime{} - milliseconds{500}, "1969-12-31T23:59:59Z"},
        {WallClockTime{seconds{951782400}}, "2000-02-29T00:00:00Z"},
    };
    for (const auto& c : cases) {
        auto record = agentRecord();
        record.timestamp = c.time;
        EXPECT_NE(encodeJSONLine(record).find("\"timestamp\":\"" + c.text + "\""), std::string::npos)
            << c.text;
    }
}

// One invalid byte is enough to make encoding throw instead of producing a line.
TEST(ThermalLogRecordTests, InvalidUTF8IsAnEncodingError) {
    EXPECT_THROW(encodeJSONLine(agentRecord({{"v", "\xFF"}})), ThermalLogRecordCodingError);
}

// Schema 7 and an event with a space and '!' survive the round trip, so decoding doesn't check or
// normalise these values.
TEST(ThermalLogRecordTests, DecodingTakesValuesUnchangedAndNeedsEveryKey) {
    auto record = agentRecord({{"error_type", "a/b"}});
    record.schema = 7;
    record.event = "Not Clean!";
    EXPECT_EQ(decodeThermalLogRecord(encodeJSONLine(record)), record);

    const std::string complete = R"({"component":"app","event":"e","level":"info","metadata":{},)"
                                 R"("processIdentifier":1,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})";
    EXPECT_NO_THROW(decodeThermalLogRecord(complete));
    // In order, the cases are: missing component, missing metadata, wrongly cased level, process
    // identifier as a string, process identifier too large, a non-string metadata value, a
    // fractional schema, an impossible calendar day, a numeric timestamp, an array instead of an
    // object, and truncated JSON.
    const std::string faulty[] = {
        R"({"event":"e","level":"info","metadata":{},"processIdentifier":1,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","processIdentifier":1,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"Info","metadata":{},"processIdentifier":1,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{},"processIdentifier":"1","schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{},"processIdentifier":4294967296,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{"k":1},"processIdentifier":1,"schema":1,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{},"processIdentifier":1,"schema":1.5,"timestamp":"2026-01-01T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{},"processIdentifier":1,"schema":1,"timestamp":"2026-02-30T00:00:00Z"})",
        R"({"component":"app","event":"e","level":"info","metadata":{},"processIdentifier":1,"schema":1,"timestamp":12})",
        R"([])",
        R"({"component":)",
    };
    for (const auto& json : faulty) {
        EXPECT_THROW(decodeThermalLogRecord(json), ThermalLogRecordCodingError) << json;
    }
}

} // namespace
} // namespace orvella::thermal_log_record_tests
