// A history file found damaged while the agent runs: set aside once a start, as at start-up, the next
// passes' rows kept in a fresh file, and the file set aside deleted with the history.
#include "AgentRuntimeFixture.hpp"
#include "DamagedPages.hpp"
#include "FileMovedAtOpen.hpp"
#include "ManualBlockingExecutor.hpp"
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
    // The error an operation that must end without outside help ended with; none when it succeeded.
    std::exception_ptr failureOf(asio::awaitable<void> operation) {
        const auto ended = std::make_shared<std::optional<std::exception_ptr>>();
        asio::co_spawn(driver_.io, std::move(operation),
                       [ended](std::exception_ptr error) { *ended = error; });
        driver_.settle();
        if (!ended->has_value()) {
            ADD_FAILURE() << "the operation did not end";
            return nullptr;
        }
        return **ended;
    }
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
    std::vector<std::string> folderEntries() const { return entriesOf(databasePath().parent_path()); }
    // Runs the blocking calls one at a time, the newest or the oldest first, and what each lets go on,
    // until none is left.
    void runBlockingCalls(bool newestFirst) {
        for (int calls = 0;; ++calls) {
            driver_.settle();
            ASSERT_LT(calls, 100) << "the blocking calls do not end";
            if (!(newestFirst ? blocking_.runNewest() : blocking_.runOldest())) {
                break;
            }
        }
    }
    void useManualBlocking(AgentRuntimeDependencies& dependencies) {
        dependencies.blockingExecutor = blocking_;
    }
    // Starts a pass 2 s after the previous one, which ends once its blocking calls have run.
    std::shared_ptr<bool> beginPass() {
        clock_->advance(Duration::seconds(2));
        wallClock_->advance(std::chrono::seconds(2));
        return begin(runtime_->sample());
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
    ManualBlockingExecutor blocking_;
};

const std::vector<std::string> freshStoreOnly{"telemetry.sqlite3", "telemetry.sqlite3-shm",
                                              "telemetry.sqlite3-wal"};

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
    EXPECT_EQ(folderEntries(), freshStoreOnly);
    EXPECT_EQ(storedRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Leaves, DamagedLeafTest, ::testing::Values(LeafPage::newest, LeafPage::oldest),
                         [](const auto& info) {
                             return info.param == LeafPage::newest ? "Newest" : "Oldest";
                         });

// The fresh file holds only the rows since the set-aside, while memory still holds the passes before it:
// a full history request answers with every sample held, not with the fresh file's one row.
TEST_F(DamagedHistoryTest, AFullHistoryAfterASetAsideHoldsEverySampleInMemory) {
    runOverDamagedFile(LeafPage::oldest);
    wallClock_->advance(std::chrono::hours(48));
    passes(20);
    revisionsBefore(AgentRuntime::revisionsPerPrune);
    pass();
    ASSERT_EQ(log_->count("agent.telemetry_store_set_aside"), 1u);
    pass();
    ASSERT_EQ(storedRows(), 1);

    const auto held = state();
    ASSERT_EQ(held.history.size(), 22u);
    const auto answer = driver_.run(runtime_->dashboard(600));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->history().size(), 22u);
    ASSERT_EQ(answer->coolingHistory().size(), 22u);
    EXPECT_EQ(answer->history(), held.history);
    EXPECT_EQ(answer->coolingHistory(), held.coolingHistory);
}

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

// Where no store is left, deleting the history still removes the files set aside beside its path: with
// none opened at the start, or after the fresh store that was to take a damaged one's place could not
// open (a folder stands at its path here). A folder removed meanwhile holds none: nothing is left to
// delete.
TEST_F(DamagedHistoryTest, DeletingTheHistoryWithoutAStoreRemovesTheFilesSetAside) {
    const struct {
        const char* name;
        bool folderRemoved;
    } cases[] = {
        {"files set aside", false},
        {"the folder removed", true},
    };
    useStore_ = false;
    const auto path = TelemetryStore::defaultDatabaseURL();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(path.parent_path());
        test::writeFile(path.parent_path() / "telemetry-damaged-20260101T000000Z.sqlite3", "old history");
        test::writeFile(path.parent_path() / "telemetry-damaged-20260101T000000Z.sqlite3-wal", "old history");
        log_ = std::make_shared<testing::RecordingEventLog>();
        makeRuntime([&path](AgentRuntimeDependencies& d) { d.storePath = path; });
        pass();
        if (c.folderRemoved) {
            std::filesystem::remove_all(path.parent_path());
        }
        driver_.run(runtime_->deleteHistory());
        EXPECT_TRUE(state().history.empty());
        if (!c.folderRemoved) {
            EXPECT_EQ(folderEntries(), std::vector<std::string>{});
        }
        EXPECT_EQ(log_->count("agent.history_deleted"), 1u);
        runtime_.reset();
    }
}

// A history file at the path that no store could open (here one of a newer version) is not deleted:
// the deletion removes the files set aside and the history in memory, and then fails, saying so.
TEST_F(DamagedHistoryTest, DeletingTheHistoryWithoutAStoreFailsWhileAHistoryFileIsThere) {
    useStore_ = false;
    const auto path = TelemetryStore::defaultDatabaseURL();
    RawDatabase(path).execute("CREATE TABLE dashboard_snapshots (payload BLOB); PRAGMA user_version=3;");
    const std::string newer = test::readFile(path);
    test::writeFile(path.parent_path() / "telemetry-damaged-20260101T000000Z.sqlite3", "old history");
    makeRuntime([&path](AgentRuntimeDependencies& d) { d.storePath = path; });
    passes(2);
    ASSERT_FALSE(state().history.empty());

    const auto failure = failureOf(runtime_->deleteHistory());
    ASSERT_TRUE(failure) << "the deletion reported success";
    try {
        std::rethrow_exception(failure);
    } catch (const HistoryFileNotOpenedError& error) {
        EXPECT_EQ(error.path(), path);
    } catch (...) {
        ADD_FAILURE() << "not the error of a history file left as it is";
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"telemetry.sqlite3"});
    EXPECT_EQ(test::readFile(path), newer) << "left byte for byte";
    EXPECT_TRUE(state().history.empty());
    EXPECT_TRUE(state().coolingHistory.empty());
    EXPECT_EQ(log_->count("agent.history_deleted"), 0u);
}

TEST_F(DamagedHistoryTest, DeletingTheHistoryAfterTheFreshStoreFailedRemovesTheFileSetAside) {
    runOverDamagedFile(LeafPage::newest, [this](AgentRuntimeDependencies& d) { useManualBlocking(d); });
    const auto passed = beginPass();
    ASSERT_TRUE(blocking_.runOldest()) << "the append";
    driver_.settle();
    ASSERT_TRUE(blocking_.runOldest()) << "the set-aside";
    std::filesystem::create_directory(databasePath());
    runBlockingCalls(false);
    EXPECT_TRUE(*passed);
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 1u);
    EXPECT_EQ(log_->count("agent.telemetry_store_open_failed"), 1u);

    const auto deleted = begin(runtime_->deleteHistory());
    runBlockingCalls(false);
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"telemetry.sqlite3"}) << "the folder in its place";
}

// A deletion of the history asked for while a damaged file is being set aside, its calls run before
// those of the set-aside as threads of the pool may take them: it waits for the fresh store, and the
// file set aside goes with the history.
TEST_F(DamagedHistoryTest, ADeletionDuringASetAsideRemovesTheFileSetAside) {
    runOverDamagedFile(LeafPage::newest, [this](AgentRuntimeDependencies& d) { useManualBlocking(d); });
    const auto passed = beginPass();
    ASSERT_TRUE(blocking_.runOldest()) << "the append";
    driver_.settle();
    ASSERT_EQ(blocking_.waiting(), 1u) << "the set-aside";

    const auto deleted = begin(runtime_->deleteHistory());
    runBlockingCalls(true);
    EXPECT_TRUE(*passed);
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 1u);
    EXPECT_EQ(folderEntries(), freshStoreOnly);
    EXPECT_EQ(storedRows(), 0);
}

// A damage found while the history is being deleted: the deletion makes the file whole and empty, so it
// is not set aside after it, to outlive the deletion; the next pass's row goes into it.
TEST_F(DamagedHistoryTest, ADamageFoundDuringADeletionIsNotSetAsideAfterIt) {
    runOverDamagedFile(LeafPage::newest, [this](AgentRuntimeDependencies& d) { useManualBlocking(d); });
    const auto passed = beginPass();
    const auto deleted = begin(runtime_->deleteHistory());
    ASSERT_EQ(blocking_.waiting(), 2u) << "the append, then the deletion";
    runBlockingCalls(false);
    EXPECT_TRUE(*passed);
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 0u);
    EXPECT_EQ(folderEntries(), freshStoreOnly);
    EXPECT_EQ(TelemetryStore::identityOf(databasePath()), damagedFile_);

    const auto next = beginPass();
    runBlockingCalls(false);
    EXPECT_TRUE(*next);
    EXPECT_EQ(storedRows(), 1);
}

// A store that cannot tell which file it opened (here another agent moved it aside and back while it
// opened) moves nothing: the path might name another agent's fresh file by now. Its damage is logged,
// and it is opened again, which knows its file; the damage found there again sets that file aside, as
// the one set-aside of the start.
TEST_F(DamagedHistoryTest, AStoreThatCannotTellItsFileIsOpenedAgainAndThenSetAside) {
    makeRuntime();
    passes(20);
    runtime_.reset();
    store_.reset();
    damageLeaf(databasePath(), LeafPage::newest);
    damagedFile_ = TelemetryStore::identityOf(databasePath());
    {
        const FileMovedAtOpen moving(databasePath(), databasePath().parent_path() / "away");
        store_ = openStore();
        ASSERT_TRUE(moving.movedAndBack());
    }
    ASSERT_FALSE(store_->openedFile());
    makeRuntime();
    store_.reset();
    const auto before = folderEntries();

    pass();
    const auto reopened = log_->named("agent.telemetry_store_reopened");
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front().level, ThermalLogLevel::error);
    EXPECT_EQ(reopened.front().metadata.at("error"), "Execution failed: database disk image is malformed");
    EXPECT_EQ(log_->count("agent.telemetry_store_set_aside"), 0u);
    EXPECT_EQ(folderEntries(), before) << "nothing moved";

    pass();
    const auto setAside = log_->named("agent.telemetry_store_set_aside");
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(
        TelemetryStore::identityOf(databasePath().parent_path() / setAside.front().metadata.at("moved_to")),
        damagedFile_);
    EXPECT_EQ(log_->count("agent.telemetry_store_damaged"), 0u);
    passes(2);
    EXPECT_EQ(storedRows(), 2);
}

} // namespace
} // namespace orvella::test
