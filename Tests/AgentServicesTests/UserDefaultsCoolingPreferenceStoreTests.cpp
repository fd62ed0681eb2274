// The cooling preference in a real defaults suite in a temporary folder.
#include <AgentServices/CoolingPreferenceState.hpp>
#include <AgentServices/UnreadableDefaultsFileLogging.hpp>
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/Coding/Coding.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvella::user_defaults_cooling_preference_store_tests {
namespace {

namespace fs = std::filesystem;

// Builds a version-4-shaped identifier whose last group is `n` zero-padded to twelve digits; for
// example `numbered(3)` ends in `000000000003`. The buffer holds the 36 characters plus the
// terminator, so this works for small non-negative `n`.
UUID numbered(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::parse(text);
}

// A starter profile with a predictable identifier, so tests can find it in the stored JSON and
// compare whole profiles.
CustomCoolingProfile profile(int n, const std::string& name) {
    return CustomCoolingProfile::starter(numbered(n), name);
}

// Returns the names in list order, so tests can check both which profiles remain and how they are
// sorted.
std::vector<std::string> names(const std::vector<CustomCoolingProfile>& profiles) {
    std::vector<std::string> result;
    for (const auto& p : profiles) {
        result.push_back(p.name());
    }
    return result;
}

// Encodes a list with the shared JSON coder, so tests can plant stored data directly instead of
// going through the store.
std::string json(const std::vector<CustomCoolingProfile>& profiles) {
    return encodeJSON(profiles);
}

// Each test gets its own temporary folder, so suites written in one test never reach another.
class CoolingPreferenceStoreTest : public testing::Test {
protected:
    // Sets a fixed locale for the test so that behaviour depending on the locale sees the same
    // value on every host.
    CoolingPreferenceStoreTest() { environment_.set("LC_ALL", "en_US.UTF-8"); }

    // Each call opens a new `FileUserDefaults` on the same name and folder, so a value written
    // through one instance is read back through another; reports of unreadable files are collected
    // in `reports_`.
    std::shared_ptr<FileUserDefaults> suite() {
        return std::make_shared<FileUserDefaults>(
            "io.orvella.agent.preferences", folder_.path(),
            [this](const UnreadableDefaultsFile& report) { reports_.push_back(report); });
    }
    // A fresh store over a fresh suite instance, so loads cannot depend on state held in an
    // earlier store object.
    UserDefaultsCoolingPreferenceStore store() { return UserDefaultsCoolingPreferenceStore(suite()); }
    // Writes raw bytes under the custom-profiles key, bypassing the store's encoding, so tests can
    // plant malformed data; a failed assertion returns only from this helper.
    void storeJSON(std::string_view text) {
        ASSERT_TRUE(suite()->setData(UserDefaultsCoolingPreferenceStore::customProfilesKey,
                                     std::vector<std::uint8_t>(text.begin(), text.end())));
    }
    // Reads the raw stored bytes back as text, with `<absent>` standing for a missing key so it
    // cannot be confused with an empty value.
    std::string storedJSON() {
        const auto data = suite()->data(UserDefaultsCoolingPreferenceStore::customProfilesKey);
        return data ? std::string(data->begin(), data->end()) : "<absent>";
    }

    test::ScopedEnvironment environment_;
    test::TemporaryFolder folder_;
    std::vector<UnreadableDefaultsFile> reports_;
};

// Absent values, names differing only in case, unknown names and non-string values all load as
// appleSystem.
TEST_F(CoolingPreferenceStoreTest, ReadsTheBaseProfileOnlyFromAnExactCaseName) {
    const struct Row {
        std::optional<PropertyListValue> stored;
        CoolingProfile loaded;
    } rows[] = {
        {std::nullopt, CoolingProfile::appleSystem},
        {PropertyListValue("calm"), CoolingProfile::calm},
        {PropertyListValue("systemMaximum"), CoolingProfile::systemMaximum},
        {PropertyListValue("custom"), CoolingProfile::custom},
        {PropertyListValue("Calm"), CoolingProfile::appleSystem},
        {PropertyListValue("quiet"), CoolingProfile::appleSystem},
        {PropertyListValue(std::int64_t{2}), CoolingProfile::appleSystem},
    };
    for (const Row& row : rows) {
        auto defaults = suite();
        // Clearing the key first keeps a value from the previous row from leaking into the absent
        // row.
        defaults->removeValue(UserDefaultsCoolingPreferenceStore::baseProfileKey);
        if (row.stored) {
            defaults->setValue(UserDefaultsCoolingPreferenceStore::baseProfileKey, *row.stored);
        }
        EXPECT_EQ(store().loadProfile(), row.loaded)
            << (row.stored ? row.stored->kind() == PropertyListValue::Kind::string ? row.stored->string()
                                                                                   : "a number"
                           : "absent");
    }
    // Saving writes the profile's case name as a plain string.
    store().saveProfile(CoolingProfile::aggressive);
    EXPECT_EQ(suite()->string(UserDefaultsCoolingPreferenceStore::baseProfileKey), "aggressive");
}

// Saving an identifier stores lower-case text; loading accepts either case, returns nullopt for
// unparsable text, and saving nullopt removes the key.
TEST_F(CoolingPreferenceStoreTest, KeepsTheSelectedProfileAsLowerCaseTextAndReadsEitherCase) {
    const UUID id = *UUID::parse("6F1C2A64-0B7E-4C53-9E3A-1D2B3C4D5E6F");
    store().saveSelectedCustomProfileID(id);
    EXPECT_EQ(suite()->string(UserDefaultsCoolingPreferenceStore::selectedCustomProfileIDKey),
              "6f1c2a64-0b7e-4c53-9e3a-1d2b3c4d5e6f");
    EXPECT_EQ(store().loadSelectedCustomProfileID(), id);
    suite()->setString(UserDefaultsCoolingPreferenceStore::selectedCustomProfileIDKey,
                       "6F1C2A64-0B7E-4C53-9E3A-1D2B3C4D5E6F");
    EXPECT_EQ(store().loadSelectedCustomProfileID(), id);
    suite()->setString(UserDefaultsCoolingPreferenceStore::selectedCustomProfileIDKey, "not-a-uuid");
    EXPECT_EQ(store().loadSelectedCustomProfileID(), std::nullopt);
    store().saveSelectedCustomProfileID(std::nullopt);
    EXPECT_FALSE(suite()->value(UserDefaultsCoolingPreferenceStore::selectedCustomProfileIDKey));
}

// The expected order places `Fan 2` before `fan 10`, so the sort ignores case and compares
// embedded numbers by value; the name given as UTF-8 bytes sorts first.
TEST_F(CoolingPreferenceStoreTest, WritesTheListAsAJSONArraySortedByName) {
    store().saveCustomProfiles(
        {profile(1, "Zephyr"), profile(2, "fan 10"), profile(3, "Fan 2"), profile(4, "\xC3\x89t\xC3\xA9")});
    const std::string stored = storedJSON();
    EXPECT_EQ(stored.front(), '[');
    EXPECT_NE(stored.find(R"("id":"00000000-0000-4000-8000-000000000003")"), std::string::npos);
    EXPECT_NE(stored.find(R"("assistance":"predictionAssisted")"), std::string::npos);
    EXPECT_NE(stored.find(R"("curve":{"points":[{")"), std::string::npos);
    EXPECT_EQ(names(decodeJSON<std::vector<CustomCoolingProfile>>(stored)),
              (std::vector<std::string>{"\xC3\x89t\xC3\xA9", "Fan 2", "fan 10", "Zephyr"}));
    EXPECT_EQ(names(store().loadCustomProfiles()),
              (std::vector<std::string>{"\xC3\x89t\xC3\xA9", "Fan 2", "fan 10", "Zephyr"}));
}

// Stored order is 13 down to 1, so the first twelve stored are 13 through 2; after sorting by
// name, `Profile 2` comes first and `Profile 13` last.
TEST_F(CoolingPreferenceStoreTest, LoadsTheFirstTwelveStoredProfilesOnePerIdentifier) {
    std::vector<CustomCoolingProfile> thirteen;
    for (int n = 13; n >= 1; --n) {
        thirteen.push_back(profile(n, "Profile " + std::to_string(n)));
    }
    storeJSON(json(thirteen));
    auto loaded = store().loadCustomProfiles();
    ASSERT_EQ(loaded.size(), 12u);
    EXPECT_EQ(loaded.front().name(), "Profile 2") << "the first stored, 13 to 2, sorted by name";
    EXPECT_EQ(loaded.back().name(), "Profile 13");

    // A later profile replaces an earlier one with the same identifier; the limit comes first.
    std::vector<CustomCoolingProfile> duplicates{profile(1, "First"), profile(2, "Other"),
                                                 profile(1, "Replacement")};
    // The list stores id 1, id 2, id 1 again, then fillers 3 to 12, making thirteen entries before
    // id 99. The limit keeps the first twelve (ids 1, 2, 1 and 3 to 11); de-duplication then
    // leaves eleven, with `Replacement` in place of `First`.
    for (int n = 3; n <= 12; ++n) {
        duplicates.push_back(profile(n, "Filler " + std::to_string(n)));
    }
    duplicates.push_back(profile(99, "Thirteenth"));
    storeJSON(json(duplicates));
    loaded = store().loadCustomProfiles();
    EXPECT_EQ(loaded.size(), 11u);
    EXPECT_EQ(
        std::count_if(loaded.begin(), loaded.end(), [](const auto& p) { return p.id() == numbered(1); }), 1);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), profile(1, "Replacement")), loaded.end());
    // Id 99 and filler 12 fall beyond the twelve-entry limit, so neither loads.
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), profile(99, "Thirteenth")), loaded.end());
}

// One profile this version cannot read must not cost the user the others, nor itself until the user
// changes the profiles.
TEST_F(CoolingPreferenceStoreTest, DropsOnlyTheProfilesThatFailToDecodeAndKeepsThemStored) {
    std::string stored = json({profile(1, "Good one"), profile(2, "Newer version"), profile(3, "Bad curve"),
                               profile(4, "Good two")});
    // Edits the first match of `from` after the profile's identifier text; the assertion inside
    // the lambda returns only from the lambda.
    const auto replaceIn = [&](std::string_view within, std::string_view from, std::string_view to) {
        const std::size_t at = stored.find(from, stored.find(within));
        ASSERT_NE(at, std::string::npos);
        stored.replace(at, from.size(), to);
    };
    // Sets profile 2's version field to 9, which the decoder refuses for that one entry.
    replaceIn("000000000002", R"("version":2)", R"("version":9)");
    // Prepends a point at 500 °C to profile 3's curve so that this profile fails to decode.
    replaceIn("000000000003", R"("points":[)",
              R"("points":[{"temperatureCelsius":500,"normalizedDemand":0.5},)");
    storeJSON(stored);

    auto uut = store();
    const auto loaded = uut.loadCustomProfiles();
    EXPECT_EQ(names(loaded), (std::vector<std::string>{"Good one", "Good two"}));

    // The agent saves its list after any accepted intent: an unchanged list leaves the stored data alone.
    uut.saveCustomProfiles(loaded);
    // Saving back exactly what was loaded keeps the stored bytes identical, including the two
    // entries that could not be decoded.
    EXPECT_EQ(storedJSON(), stored);

    // A real change is written; what could not be read is then gone.
    auto changed = loaded;
    changed.push_back(profile(5, "Added"));
    uut.saveCustomProfiles(changed);
    EXPECT_EQ(names(uut.loadCustomProfiles()), (std::vector<std::string>{"Added", "Good one", "Good two"}));
    // Once the list really changes, the new encoding contains only the decodable profiles, so the
    // others are lost.
    EXPECT_EQ(storedJSON().find("Newer version"), std::string::npos);
}

// Covers a non-array, truncated JSON, invalid UTF-8 bytes and a JSON null: each loads as empty,
// and no save with an unchanged empty list touches the stored bytes. A non-empty list is then
// written.
TEST_F(CoolingPreferenceStoreTest, NeverWritesOverAListThatCannotBeDecodedUntilTheProfilesChange) {
    for (const char* undecodable : {"{\"not\":\"a list\"}", "[{\"id\":", "\xFF\xFE", "null"}) {
        SCOPED_TRACE(undecodable);
        storeJSON(undecodable);
        auto uut = store();
        EXPECT_TRUE(uut.loadCustomProfiles().empty());
        uut.saveProfile(CoolingProfile::calm);
        uut.saveCustomProfiles({});
        uut.saveSelectedCustomProfileID(std::nullopt);
        EXPECT_EQ(storedJSON(), undecodable);
        uut.saveCustomProfiles({profile(1, "New")});
        EXPECT_EQ(names(uut.loadCustomProfiles()), std::vector<std::string>{"New"});
    }
}

// Unlike undecodable data, a readable list is replaced by `[]` when the user saves an empty list.
TEST_F(CoolingPreferenceStoreTest, AnEmptyListReplacesAReadableOne) {
    auto uut = store();
    uut.saveCustomProfiles({profile(1, "Only")});
    uut.saveCustomProfiles({});
    EXPECT_EQ(storedJSON(), "[]");
    EXPECT_TRUE(uut.loadCustomProfiles().empty());
}

// The runtime keeps the remembered identifier only when its profile still exists; the store reports what
// was stored, and the preference refuses to select a custom profile that is gone.
TEST_F(CoolingPreferenceStoreTest, ARememberedProfileThatNoLongerExistsCannotBeSelected) {
    auto uut = store();
    uut.saveCustomProfiles({profile(1, "Kept")});
    uut.saveSelectedCustomProfileID(numbered(7));
    const auto loaded = uut.loadCustomProfiles();
    std::unordered_set<UUID> available;
    for (const auto& p : loaded) {
        available.insert(p.id());
    }
    const auto selected = uut.loadSelectedCustomProfileID();
    // The store returns the stored identifier as it is, even though no loaded profile has it.
    EXPECT_EQ(selected, numbered(7));
    const CoolingPreferenceState state{.requestedProfile = CoolingProfile::custom,
                                       .requestedCustomProfileID = selected};
    EXPECT_FALSE(state.customIntentIsValid(CoolingIntent::selectProfile(CoolingProfile::custom), available));
    EXPECT_TRUE(state.customIntentIsValid(CoolingIntent::selectCustomProfile(numbered(1)), available));
}

// Flips one byte near the end of the suite file: reads quietly fall back to defaults, and the
// first save moves the damaged file aside and reports it once.
TEST_F(CoolingPreferenceStoreTest, AHandCorruptedSuiteReadsAsDefaultsAndIsKeptAsideOnTheFirstSave) {
    auto uut = store();
    uut.saveProfile(CoolingProfile::calm);
    uut.saveCustomProfiles({profile(1, "Mine")});
    const fs::path file = suite()->path();
    {
        std::string bytes = test::readFile(file);
        bytes[bytes.size() - 3] ^= 0x5A; // damage the trailer
        test::writeFile(file, bytes);
    }
    const std::string damaged = test::readFile(file);
    EXPECT_EQ(uut.loadProfile(), CoolingProfile::appleSystem);
    EXPECT_TRUE(uut.loadCustomProfiles().empty());
    EXPECT_EQ(uut.loadSelectedCustomProfileID(), std::nullopt);
    // Reading a damaged suite produces no report; only a save does.
    EXPECT_TRUE(reports_.empty());

    uut.saveCustomProfiles({});
    uut.saveProfile(CoolingProfile::balanced);
    EXPECT_EQ(uut.loadProfile(), CoolingProfile::balanced);
    // After both saves there is exactly one report, and the kept-aside copy holds the damaged
    // bytes with owner-only read/write permissions.
    ASSERT_EQ(reports_.size(), 1u);
    ASSERT_TRUE(reports_[0].keptAs);
    EXPECT_EQ(test::readFile(*reports_[0].keptAs), damaged);
    EXPECT_EQ(test::permissionsOf(*reports_[0].keptAs), 0600u);
}

// With the config home pointing at the temporary folder, the default suite name writes under
// `Orvella`. A name containing `..` is refused and the store writes to the bundle-identifier suite
// in the same folder instead, never to `elsewhere.plist`.
TEST_F(CoolingPreferenceStoreTest, OpensItsSuiteByNameAndFallsBackWhenTheNameIsRefused) {
    environment_.set("ORVELLA_CONFIG_HOME", folder_.path().string());
    UserDefaultsCoolingPreferenceStore(std::string(UserDefaultsCoolingPreferenceStore::defaultSuiteName))
        .saveProfile(CoolingProfile::calm);
    EXPECT_TRUE(fs::exists(folder_.path() / "Orvella" / "io.orvella.agent.preferences.plist"));
    UserDefaultsCoolingPreferenceStore("../elsewhere").saveProfile(CoolingProfile::aggressive);
    EXPECT_EQ(FileUserDefaults(ov_xpc_agent_bundle_identifier(), folder_.path() / "Orvella")
                  .string("cooling.baseProfile"),
              "aggressive");
    EXPECT_FALSE(fs::exists(folder_.path() / "elsewhere.plist"));
}

// Records every event in memory so the test can check its level, name and metadata.
class RecordingLogger final : public EventLogging {
public:
    using EventLogging::record;
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        events.push_back({level, std::string(event), metadata});
    }
    struct Event {
        ThermalLogLevel level;
        std::string name;
        EventMetadata metadata;
    };
    std::vector<Event> events;
};

TEST_F(CoolingPreferenceStoreTest, LogsAKeptAsideSuiteFileOnceByNameOnly) {
    const auto logger = std::make_shared<RecordingLogger>();
    auto defaults = std::make_shared<FileUserDefaults>("io.orvella.agent.preferences", folder_.path(),
                                                       loggingUnreadableDefaultsFiles(logger));
    // A property list whose root is an array, not a dictionary, so the first save keeps it aside
    // with reason `not_a_dictionary`.
    test::writeFile(defaults->path(), "<plist><array/></plist>");
    UserDefaultsCoolingPreferenceStore uut(defaults);
    uut.saveProfile(CoolingProfile::calm);
    uut.saveSelectedCustomProfileID(numbered(1));
    // The second save finds a readable suite, so the file is logged only once.
    ASSERT_EQ(logger->events.size(), 1u);
    const auto& event = logger->events[0];
    EXPECT_EQ(event.level, ThermalLogLevel::warning);
    EXPECT_EQ(event.name, "defaults.unreadable_file_kept_aside");
    // Metadata carries only the file name, never the folder path.
    EXPECT_EQ(event.metadata.at("suite"), "io.orvella.agent.preferences.plist");
    EXPECT_EQ(event.metadata.at("reason"), "not_a_dictionary");
    EXPECT_TRUE(event.metadata.at("kept_as").starts_with("io.orvella.agent.preferences.plist.unreadable-"));

    // Calls the handler directly with a report that has no kept-aside path: this logs at error
    // level as not moved, reduces the path to its last component and writes the error number as
    // decimal text.
    loggingUnreadableDefaultsFiles(logger)({.file = "/x/suite.plist", .reason = "read_failed", .error = 13});
    ASSERT_EQ(logger->events.size(), 2u);
    EXPECT_EQ(logger->events[1].level, ThermalLogLevel::error);
    EXPECT_EQ(logger->events[1].name, "defaults.unreadable_file_not_moved");
    EXPECT_EQ(logger->events[1].metadata,
              (EventMetadata{{"suite", "suite.plist"}, {"reason", "read_failed"}, {"errno", "13"}}));
}

} // namespace
} // namespace orvella::user_defaults_cooling_preference_store_tests
