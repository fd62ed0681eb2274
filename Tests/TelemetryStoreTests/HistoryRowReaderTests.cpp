// The history-row reader against the whole-snapshot decoder: the same rows, and the same refusals of
// text that is not JSON.
#include "StoredSnapshots.hpp"

#include <Platform/Coding/JSONCoder.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <gtest/gtest.h>
#include <random>

namespace orvella {
namespace {

// What the whole-snapshot path gives: the row, or none when the text does not decode.
std::optional<HistoricalTelemetrySample> wholeSnapshotRow(std::string_view text) {
    // Any exception counts as a refusal here, so this path defines what the reader must match.
    try {
        return HistoricalTelemetrySample(decodeJSON<DashboardSnapshot>(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Only a TelemetryStoreError is caught, and its kind must be decodeFailed; any other exception
// escapes and fails the test.
std::optional<HistoricalTelemetrySample> readerRow(std::string_view text) {
    try {
        return history_row_reader::read(text);
    } catch (const TelemetryStoreError& error) {
        EXPECT_EQ(error.kind(), TelemetryStoreError::Kind::decodeFailed);
        return std::nullopt;
    }
}

// The general JSON reader decides what counts as JSON; only a DecodingError means refused.
bool isJSON(std::string_view text) {
    try {
        readJSON(text);
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

// Replaces the first occurrence only. A pattern that is not in the text fails the test but still
// returns the text unchanged, so the case runs on.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(HistoryRowReader, StoredSnapshotsReadAsWholeSnapshotsDo) {
    // Passes 0, 1, 77 and 43199 vary the revision, host sample and generation instant of the
    // encoded text.
    for (const std::uint64_t pass : {0, 1, 77, 43199}) {
        const auto text = encodeJSON(test::storedSnapshot(pass));
        const auto row = readerRow(text);
        ASSERT_TRUE(row) << pass;
        EXPECT_EQ(row, wholeSnapshotRow(text));
    }
}

// Documents that differ from a stored one in a way each path must treat alike.
TEST(HistoryRowReader, EditedDocumentsMatchTheWholeSnapshotPath) {
    // Every edit works on the pass-0 encoding, so each pattern must appear in that exact text.
    const std::string text = encodeJSON(test::storedSnapshot(0));
    const std::string label = "\"label\":\"Airflow thermal zone TaLP\"";
    const std::string firstImpact = "\"processImpacts\":[{";
    struct Edit {
        const char* name;
        std::string text;
        bool decodes;
    };
    // Each edit states whether the whole-snapshot path decodes it, and pairs sit on boundaries.
    // 511 brackets under an unknown member pass and 512 fail. 1e-400 passes in an unknown member
    // while 1e400 fails in a skipped list. A later duplicate member wins, so a later valid host
    // rescues an earlier 7 and a later 7 sinks a valid host. 38654705664.0 is accepted as a whole
    // real, but 1.5 and 9007199254740993.0 are not.
    const std::vector<Edit> edits{
        {"byte-order mark", "\xEF\xBB\xBF" + text, true},
        {"partial byte-order mark", "\xEF\xBB" + text, false},
        {"white space around", " \n\t\r" + text + "\r\n ", true},
        {"trailing text", text + "x", false},
        {"two documents", text + text, false},
        {"escaped label",
         replaced(text, label, R"("label":"Airflow \u0074hermal zone \ud83d\ude00 \"TaLP\"\/\n")"), true},
        {"escaped key", replaced(text, "\"thermalState\"", R"("th\u0065rmalState")"), true},
        {"lone high surrogate", replaced(text, label, R"("label":"\ud83d x")"), false},
        {"lone low surrogate", replaced(text, label, R"("label":"\ude00")"), false},
        {"bad escape", replaced(text, label, R"("label":"\x")"), false},
        {"raw control character", replaced(text, label, "\"label\":\"a\x01\""), false},
        {"two-byte character", replaced(text, label, "\"label\":\"\xC3\xA9\""), true},
        {"overlong form", replaced(text, label, "\"label\":\"\xC0\xAF\""), false},
        {"encoded surrogate", replaced(text, label, "\"label\":\"\xED\xA0\x80\""), false},
        {"past U+10FFFF", replaced(text, label, "\"label\":\"\xF4\x90\x80\x80\""), false},
        {"cut sequence", replaced(text, label, "\"label\":\"\xE2\x82\""), false},
        {"comment", replaced(text, firstImpact, "\"processImpacts\":[/*x*/{"), false},
        {"trailing comma in a skipped list", replaced(text, "\"forecasts\"", "\"extra\":[1,],\"forecasts\""),
         false},
        {"invalid number in a skipped list", replaced(text, firstImpact, "\"processImpacts\":[01,{"), false},
        {"huge number in a skipped list", replaced(text, firstImpact, "\"processImpacts\":[1e400,{"), false},
        {"huge integer in a skipped list",
         replaced(text, firstImpact, "\"processImpacts\":[" + std::string(400, '9') + ",{"), false},
        {"tiny number in an unknown member",
         replaced(text, "\"forecasts\"", "\"extra\":1e-400,\"forecasts\""), true},
        {"number forms in an unknown member",
         replaced(text, "\"forecasts\"",
                  "\"extra\":[-0,0.5e+3,1E-2,-12.25,18446744073709551616],\"forecasts\""),
         true},
        {"bad literal", replaced(text, "\"forecasts\"", "\"extra\":tru,\"forecasts\""), false},
        {"deep nesting within the limit",
         replaced(text, "\"forecasts\"",
                  "\"extra\":" + std::string(511, '[') + std::string(511, ']') + ",\"forecasts\""),
         true},
        {"deep nesting past the limit",
         replaced(text, "\"forecasts\"",
                  "\"extra\":" + std::string(512, '[') + std::string(512, ']') + ",\"forecasts\""),
         false},
        {"later host wins", replaced(text, "\"revision\"", "\"host\":7,\"revision\""), true},
        {"later bad host loses", text.substr(0, text.size() - 1) + ",\"host\":7}", false},
        {"host of another kind", replaced(text, "\"host\":{", "\"host\":[],\"x\":{"), false},
        {"null host", replaced(text, "\"host\":{", "\"host\":null,\"x\":{"), false},
        {"temperature as integer", replaced(text, "{\"value\":38.5,", "{\"value\":38,"), true},
        {"memory as whole real",
         replaced(text, "\"memoryTotalBytes\":38654705664", "\"memoryTotalBytes\":38654705664.0"), true},
        {"memory as fraction", replaced(text, "\"memoryTotalBytes\":38654705664", "\"memoryTotalBytes\":1.5"),
         false},
        // The real nearest to this text is 2^53: no integer field takes a number its text does not name.
        {"memory as a whole real the text does not name",
         replaced(text, "\"memoryTotalBytes\":38654705664", "\"memoryTotalBytes\":9007199254740993.0"),
         false},
        {"NUL byte after the document", text + std::string(1, '\0') + "{}", false},
        {"negative memory", replaced(text, "\"memoryTotalBytes\":38654705664", "\"memoryTotalBytes\":-1"),
         false},
        {"unknown quality", replaced(text, "\"quality\":\"estimated\"", "\"quality\":\"Estimated\""), false},
        {"null note", replaced(text, "\"note\":\"Undocumented", "\"note\":null,\"n\":\"Undocumented"), true},
        {"missing source", replaced(text, "\"source\":\"appleSMC\"", "\"s\":\"appleSMC\""), false},
        {"null temperature value", replaced(text, "{\"value\":38.5,", "{\"value\":null,"), true},
        {"text temperature value", replaced(text, "{\"value\":38.5,", "{\"value\":\"38.5\","), false},
        {"null temperature", replaced(text, "\"temperatures\":[{", "\"temperatures\":[null,{"), false},
        {"fan id as real", replaced(text, "{\"id\":1,", "{\"id\":1.0,"), true},
        {"earlier bad thermal state",
         replaced(text, "\"thermalState\"", "\"thermalState\":5,\"thermalState\""), true},
        {"list of another kind", replaced(text, "\"coolingHistory\":[]", "\"coolingHistory\":{}"), false},
        {"optional list null", replaced(text, "\"coolingHistory\":[]", "\"coolingHistory\":null"), true},
        {"required list null", replaced(text, "\"history\":[]", "\"history\":null"), false},
        {"required list missing", replaced(text, "\"history\":[],", ""), false},
        {"revision missing", replaced(text, "\"revision\":0,", ""), false},
        {"control state missing", replaced(text, "\"controlState\"", "\"x\""), true},
        {"capability broken", replaced(text, "\"capability\":{", "\"capability\":{\"hardware\":1,\"x\":{"),
         false},
        {"not an object", "[" + text + "]", false},
        {"empty", "", false},
        {"cut short", text.substr(0, text.size() / 2), false},
    };
    for (const auto& edit : edits) {
        // The first check tests the table against the whole-snapshot path; the second holds the
        // reader to that path.
        const auto expected = wholeSnapshotRow(edit.text);
        EXPECT_EQ(expected.has_value(), edit.decodes) << edit.name;
        EXPECT_EQ(readerRow(edit.text), expected) << edit.name;
    }
    // Where the reader is more lenient: elements of a list a history row does not use.
    const auto brokenImpact = replaced(text, "\"currentScore\":", "\"currentScore\":\"high\",\"x\":");
    EXPECT_FALSE(wholeSnapshotRow(brokenImpact));
    EXPECT_EQ(readerRow(brokenImpact), wholeSnapshotRow(text));
}

// Random damage: text the general reader refuses is refused, and a row the whole-snapshot path reads is
// read the same.
TEST(HistoryRowReader, DamagedDocumentsNeverReadDifferently) {
    // Pass 5's encoding is the starting text of every round.
    const std::string text = encodeJSON(test::storedSnapshot(5));
    // A fixed seed makes the 3000 damaged documents the same on every run, so a failure
    // reproduces.
    std::mt19937 random(20261212);
    // Mixes structural and number characters, letters of literals, control bytes and bytes above
    // 0x7F, so edits reach strings, numbers, literals and the text's encoding.
    const std::string alphabet = "\"\\{}[],:0-.eE +nu\x01\x7F\xC3\xA9\xED\xF4";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = text;
        // Each round makes one to three edits, each a replacement, insertion or erasure at a
        // random position.
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % damaged.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                damaged[at] = c;
                break;
            case 1:
                damaged.insert(at, 1, c);
                break;
            default:
                damaged.erase(at, 1);
            }
        }
        const auto row = readerRow(damaged);
        // There are three outcomes. Text the general reader refuses must yield no row. JSON that
        // the whole-snapshot path reads must yield the same row. JSON that path refuses is left
        // unchecked, since the reader may still accept it.
        if (!isJSON(damaged)) {
            EXPECT_FALSE(row) << damaged;
            ++refused;
        } else if (const auto expected = wholeSnapshotRow(damaged)) {
            EXPECT_EQ(row, expected) << damaged;
        }
    }
    // More than a third of the rounds must be refused, so the damage is shown to reach the refusal
    // branch and not only harmless bytes.
    EXPECT_GT(refused, 1000);
}

} // namespace
} // namespace orvella
