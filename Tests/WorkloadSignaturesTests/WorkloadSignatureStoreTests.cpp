// The workload memory, its coding and its stores.
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <WorkloadSignatures/EphemeralWorkloadSignatureStore.hpp>
#include <WorkloadSignatures/UserDefaultsWorkloadSignatureStore.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace orvella {
namespace {

using Occurrences = std::map<WorkloadRole, std::int64_t>;

// Copies the text byte for byte into the form the defaults keep as data; text() is the reverse.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string text(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}

TEST(WorkloadSignatureMemoryTests, KeepsTheCurrentVersionAndClampsCounts) {
    // Version 7 is replaced by 1, and counts are clamped to the range 0 through 1,000,000: -4
    // becomes 0 and 5,000,000 becomes 1,000,000.
    const WorkloadSignatureMemory memory(
        7, {{WorkloadRole::localAI, -4}, {WorkloadRole::xcodeBuild, 5'000'000}});
    EXPECT_EQ(memory.version, 1);
    EXPECT_EQ(memory.occurrences,
              (Occurrences{{WorkloadRole::localAI, 0}, {WorkloadRole::xcodeBuild, 1'000'000}}));
}

TEST(WorkloadSignatureMemoryTests, CodesOccurrencesAsAFlatList) {
    const WorkloadSignatureMemory memory(1, {{WorkloadRole::xcodeBuild, 3}, {WorkloadRole::localAI, 1}});
    const std::string json = encodeJSON(memory);
    // Occurrences are written as one array that alternates role name and count, not as an object,
    // and decoding gives back an equal memory.
    EXPECT_EQ(json, R"({"version":1,"occurrences":["xcodeBuild",3,"localAI",1]})");
    EXPECT_EQ(decodeJSON<WorkloadSignatureMemory>(json), memory);
}

TEST(WorkloadSignatureStoreTests, LoadsWhatItSaved) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsWorkloadSignatureStore store(defaults);
    // An empty store loads the default memory instead of failing.
    EXPECT_EQ(store.load(), WorkloadSignatureMemory());
    const WorkloadSignatureMemory memory(1, {{WorkloadRole::containerRuntime, 12}});
    store.save(memory);
    EXPECT_EQ(store.load(), memory);
    // The memory is kept as data under a versioned key, and the tests below write that key
    // directly.
    const auto stored = defaults->data("workload-signature-memory.v1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(*stored), R"({"version":1,"occurrences":["containerRuntime",12]})");
}

TEST(WorkloadSignatureStoreTests, ReadsWhatItCanAndStartsOverOnAnythingElse) {
    // Readable data keeps its counts: a later or missing version reads as 1, counts are clamped,
    // and a whole real number counts as an integer. Any other fault, even in a single entry,
    // resets the whole memory to the default instead of keeping the pairs that did read.
    const struct {
        const char* name;
        std::string stored;
        WorkloadSignatureMemory expected;
    } cases[] = {
        {"later version", R"({"version":2,"occurrences":["localAI",3]})",
         WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 3}})},
        {"no keys", "{}", WorkloadSignatureMemory()},
        {"no version", R"({"occurrences":["mediaProcessing",2]})",
         WorkloadSignatureMemory(1, {{WorkloadRole::mediaProcessing, 2}})},
        {"counts out of range", R"({"occurrences":["localAI",-4,"xcodeBuild",5000000]})",
         WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 0}, {WorkloadRole::xcodeBuild, 1'000'000}})},
        {"whole real count", R"({"occurrences":["localAI",3.0]})",
         WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 3}})},
        {"unknown role", R"({"occurrences":["gaming",3]})", WorkloadSignatureMemory()},
        {"odd-length list", R"({"occurrences":["localAI",3,"xcodeBuild"]})", WorkloadSignatureMemory()},
        {"fractional count", R"({"occurrences":["localAI",3.5]})", WorkloadSignatureMemory()},
        {"count too large for an integer", R"({"occurrences":["localAI",1e30]})", WorkloadSignatureMemory()},
        {"count as text", R"({"occurrences":["localAI","3"]})", WorkloadSignatureMemory()},
        {"negative version", R"({"version":-1,"occurrences":["localAI",3]})", WorkloadSignatureMemory()},
        {"occurrences as an object", R"({"occurrences":{"localAI":3}})", WorkloadSignatureMemory()},
        {"malformed JSON", R"({"occurrences":["localAI",3)", WorkloadSignatureMemory()},
        {"not JSON", "\xff\xfe", WorkloadSignatureMemory()},
        {"empty", "", WorkloadSignatureMemory()},
    };
    // Each row starts a fresh defaults store that holds one raw value under the memory's key.
    for (const auto& row : cases) {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->setData("workload-signature-memory.v1", bytes(row.stored));
        EXPECT_EQ(UserDefaultsWorkloadSignatureStore(defaults).load(), row.expected) << row.name;
    }

    auto wrongKind = std::make_shared<InMemoryUserDefaults>();
    // A string stored under the key is not read as data, even when its text is valid memory JSON.
    wrongKind->setString("workload-signature-memory.v1", R"({"occurrences":["localAI",3]})");
    EXPECT_EQ(UserDefaultsWorkloadSignatureStore(wrongKind).load(), WorkloadSignatureMemory());
}

TEST(WorkloadSignatureStoreTests, AFailedWriteIsNotReported) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsWorkloadSignatureStore store(defaults);
    // From here writes fail; save gives no sign of it, and load finds nothing.
    defaults->setFailsWrites(true);
    store.save(WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 1}}));
    EXPECT_EQ(store.load(), WorkloadSignatureMemory());
}

TEST(WorkloadSignatureStoreTests, KeepsTheMemoryInItsSuiteOnDisk) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    // Pointing ORVELLA_CONFIG_HOME at a temporary folder puts the suite files there.
    environment.set("ORVELLA_CONFIG_HOME", folder.path().string());

    const WorkloadSignatureMemory memory(1, {{WorkloadRole::xcodeBuild, 4}});
    // Saved through the named default suite and read back by the default constructor, which shows
    // that both use the same suite.
    UserDefaultsWorkloadSignatureStore(std::string(UserDefaultsWorkloadSignatureStore::defaultSuiteName))
        .save(memory);
    EXPECT_EQ(UserDefaultsWorkloadSignatureStore().load(), memory);
    // The suite is a file of its own under the configuration folder, and it holds the memory key.
    const FileUserDefaults suite("io.orvella.agent.workload-signatures");
    EXPECT_TRUE(std::filesystem::exists(suite.path()));
    EXPECT_TRUE(suite.data("workload-signature-memory.v1"));

    // A suite name that cannot be opened falls back to the agent's standard suite.
    UserDefaultsWorkloadSignatureStore fallback("not/a/suite");
    fallback.save(memory);
    EXPECT_EQ(fallback.load(), memory);
    EXPECT_TRUE(FileUserDefaults("tech.larkspan.orvella.agent").data("workload-signature-memory.v1"));
}

TEST(WorkloadSignatureStoreTests, TheEphemeralStoreKeepsNothing) {
    EphemeralWorkloadSignatureStore store;
    store.save(WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 9}}));
    // Whatever was saved, load gives the default memory.
    EXPECT_EQ(store.load(), WorkloadSignatureMemory());
}

} // namespace
} // namespace orvella
