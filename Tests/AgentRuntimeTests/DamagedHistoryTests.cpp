// A history file found damaged while the agent runs: set aside once a start, as at start-up, the next
// passes' rows kept in a fresh file, and the file set aside deleted with the history.
#include "AgentRuntimeFixture.hpp"
#include "DamagedPages.hpp"
#include "RawDatabase.hpp"

#include <algorithm>

namespace orvella::test {
namespace {

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DamagedHistoryTest : public AgentRuntimeFixture {
protected:
    // Twenty passes' rows in the history file, which is closed and then damaged at that leaf; the runtime
    // made afresh over it holds the only reference to its store, as in the agent.
    void runOverDamagedFile(LeafPage leaf,
                            const std::function<void(AgentRuntimeDependencies&)>& adjust = {}) {
        makeRuntime();
        passes(20);
        runtime_.reset();
        store_.reset();
        damageLeaf(databasePath(), leaf);
        damagedFile_ = TelemetryStore::identityOf(databasePath());
        makeRuntime(adjust);
        store_.reset();
    }
    std::filesystem::path databasePath() const {
        return folder_.path() / "data" / "Orvella" / "telemetry.sqlite3";
    }
    std::int64_t storedRows() {
        return RawDatabase(databasePath()).integer("SELECT COUNT(*) FROM dashboard_snapshots;");
    }
    // The rows of a file, and those among them older than the retention, as its storage-order index
    // counts them: it spares a damaged page of the table.
    static std::int64_t indexedRows(const std::filesystem::path& file, double before = 1e300) {
        return RawDatabase(file).integer(("SELECT COUNT(*) FROM dashboard_snapshots INDEXED BY "
                                          "dashboard_snapshots_wall_time WHERE wall_time < " +
                                          std::to_string(before) + ";")
                                             .c_str());
    }
    // Raises the revision without a pass (which needs a published snapshot), up to the one before
    // `target`.
    void revisionsBefore(std::uint64_t target) {
        for (int refreshes = 0; state().revision + 1 < target; ++refreshes) {
            ASSERT_LT(refreshes, 1000) << "the revision does not rise";
            driver_.run(runtime_->didWake());
        }
    }

    std::optional<TelemetryStore::FileIdentity> damagedFile_;
};

class DamagedLeafTest : public DamagedHistoryTest, public ::testing::WithParamInterface<LeafPage> {};

// The newest leaf fails the first append, the oldest the first prune (the old rows are two days old by
// then); either way the pass publishes, the damaged file is moved aside whole, and the next passes'
// rows are stored afresh.
TEST_P(DamagedLeafTest, TheDamagedFileIsSetAsideAndTheNextRowsStoredAfresh) {
    runOverDamagedFile(GetParam());
    wallClock_->advance(std::chrono::hours(48));
    if (GetParam() == LeafPage::oldest) {
        pass();
        ASSERT_EQ(log_->count("agent.telemetry_store_set_aside"), 0u) << "a new row still goes in";
        revisionsBefore(AgentRuntime::revisionsPerPrune);
    }
    pass();
    EXPECT_EQ(latest()->revision(), state().revision) << "published whatever the store does";

    const auto setAside = log_->named("agent.telemetry_store_set_aside");
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(setAside.front().metadata.at("error"), "Execution failed: database disk image is malformed");
    const auto aside = databasePath().parent_path() / setAside.front().metadata.at("moved_to");
    EXPECT_EQ(TelemetryStore::identityOf(aside), damagedFile_) << "the damaged file itself lies aside";
    EXPECT_EQ(indexedRows(aside), GetParam() == LeafPage::oldest ? 22 : 20)
        << "it holds every row it held when found damaged: nothing pruned it first";
    EXPECT_NE(TelemetryStore::identityOf(databasePath()), damagedFile_);

    passes(3);
    EXPECT_EQ(storedRows(), 3) << "the next passes' rows, in the fresh file";
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 1u);
    EXPECT_EQ(log_->count("agent.telemetry_store_damaged"), 0u);

    // Deleting the history leaves none in the folder: neither in the store nor in the file set aside.
    driver_.run(runtime_->deleteHistory());
    EXPECT_EQ(
        entriesOf(databasePath().parent_path()),
        (std::vector<std::string>{"telemetry.sqlite3", "telemetry.sqlite3-shm", "telemetry.sqlite3-wal"}));
    EXPECT_EQ(storedRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Leaves, DamagedLeafTest, ::testing::Values(LeafPage::newest, LeafPage::oldest),
                         [](const auto& info) {
                             return info.param == LeafPage::newest ? "Newest" : "Oldest";
                         });

// A file was set aside at this start already (by the open, or by an earlier pass): one found damaged
// now stays where it is, is logged once, and sampling goes on.
TEST_F(DamagedHistoryTest, OnlyOneFileIsSetAsideAStart) {
    runOverDamagedFile(LeafPage::newest, [](AgentRuntimeDependencies& d) { d.storeFileSetAside = true; });
    const auto before = entriesOf(databasePath().parent_path());
    passes(3);
    EXPECT_EQ(state().revision, 3u);
    EXPECT_EQ(latest()->revision(), 3u);
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 0u);
    const auto damaged = log_->named("agent.telemetry_store_damaged");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged.front().level, ThermalLogLevel::error);
    EXPECT_EQ(damaged.front().metadata.at("error"), "Execution failed: database disk image is malformed");
    EXPECT_EQ(TelemetryStore::identityOf(databasePath()), damagedFile_);
    EXPECT_EQ(entriesOf(databasePath().parent_path()), before);
}

// A file kept in use after the one set-aside of the start is still pruned, row by row, of the expired
// rows that its damaged page does not hold back.
TEST_F(DamagedHistoryTest, AFileKeptInUseIsPrunedOfTheRowsItCanReach) {
    runOverDamagedFile(LeafPage::oldest, [](AgentRuntimeDependencies& d) { d.storeFileSetAside = true; });
    wallClock_->advance(std::chrono::hours(48));
    pass();
    revisionsBefore(AgentRuntime::revisionsPerPrune);
    pass();
    EXPECT_EQ(log_->count("agent.telemetry_store_damaged"), 1u);
    EXPECT_EQ(TelemetryStore::identityOf(databasePath()), damagedFile_);
    const double cutOff = std::chrono::duration<double>(wallClock_->now().time_since_epoch()).count() - 86400;
    const auto expired = indexedRows(databasePath(), cutOff);
    EXPECT_GT(expired, 0) << "the rows of the damaged leaf stay";
    EXPECT_LT(expired, 20) << "the others went";
    EXPECT_EQ(indexedRows(databasePath()) - expired, 2) << "the rows of this start";
}

} // namespace
} // namespace orvella::test
