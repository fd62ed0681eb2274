// The runtime's answers to the app: the dashboard's history from memory or the whole stored period, health,
// the deletion of the history, and cooling intents with their custom profiles, their reconciliations,
// replays and the revision they publish.
#include "AgentRuntimeFixture.hpp"
#include "RawDatabase.hpp"

namespace orvella::test {
namespace {

// Two saves of one profile differ by their name.
CustomCoolingProfile customProfile(const UUID& id, const std::string& name) {
    // Every profile built here has the current version, curve-only assistance and the same
    // two-point curve, so only the id and the name vary.
    return CustomCoolingProfile::validating(id, CustomCoolingProfile::currentVersion, name,
                                            CustomCoolingAssistance::curveOnly,
                                            CustomCurve::validating({{50, 0.1}, {90, 0.8}}));
}

// Only the Accepted alternative counts; every rejection gives false.
bool accepted(const CoolingIntentResult& result) {
    return std::holds_alternative<CoolingIntentOutcome::Accepted>(result.outcome.value);
}

class ServiceOperationsTest : public AgentRuntimeFixture {
protected:
    // Runs the request to completion on the driver and returns its answer.
    std::optional<DashboardSnapshot> dashboard(std::int64_t limit) {
        return driver_.run(runtime_->dashboard(limit));
    }
    // A fresh random intent id by default makes each call a new intent; passing an earlier id
    // replays that intent.
    CoolingIntentResult submit(const CoolingIntent& intent, std::uint64_t expectedRevision,
                               const UUID& intentID = UUID::random()) {
        const auto result = driver_.run(runtime_->submitCoolingIntent(intentID, expectedRevision, intent));
        // An empty result fails the test and throws, so callers never read a missing result.
        if (!result) {
            ADD_FAILURE() << "no result";
            throw std::runtime_error("no result");
        }
        return *result;
    }
    // The preference as a restarted agent would load it.
    std::vector<CustomCoolingProfile> storedProfiles() {
        // Fresh stores are opened, so this reads what was persisted, not the runtime's memory.
        return AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->loadCustomProfiles();
    }
    // On the certified cell with sleep and wake notifications, 90 °C.
    void makeControllableRuntime() {
        // The power-event notice is sent after construction; the stop-and-restore test reaches the
        // system-owned phase only with that notice.
        machine_.temperatures = {90.0};
        makeRuntime();
        driver_.run(runtime_->powerEventMonitoringStarted());
    }
    // Rows before the runtime's own, one every 2 s, ending 2 s before the first pass.
    void storeOlderRows(std::size_t count) {
        // Every older row copies the latest snapshot's capability and host; only timestamps and
        // wall times change.
        const auto template_ = latest();
        for (std::size_t i = 0; i < count; ++i) {
            DashboardSnapshot::Fields row{.revision = 0,
                                          .capability = template_->capability(),
                                          .host = template_->host(),
                                          .generatedAt = MonotonicInstant(i + 1)};
            // Row i is 2 × (count − i) + 10 seconds old: with count 995, row 0 is 2000 s old and
            // row 994 is 12 s old, the newest of them.
            const auto before = std::chrono::seconds(2 * (count - i) + 2 * 5);
            // Host timestamps run 1, 2, … count, all before the runtime's own samples, so the
            // oldest stored row has timestamp 1.
            row.host.timestamp = MonotonicInstant(i + 1);
            row.host.wallTime = Date::from(wallClock_->now() - before);
            store_->append(DashboardSnapshot(std::move(row)));
        }
    }
};

// Reduces samples to their timestamps, so answers can be compared by which samples they hold and
// in what order.
std::vector<MonotonicInstant> timestamps(const std::vector<HostSample>& samples) {
    std::vector<MonotonicInstant> all;
    for (const auto& sample : samples) {
        all.push_back(sample.timestamp);
    }
    return all;
}
std::vector<MonotonicInstant> timestamps(const std::vector<CoolingHistorySample>& samples) {
    std::vector<MonotonicInstant> all;
    for (const auto& sample : samples) {
        all.push_back(sample.timestamp());
    }
    return all;
}

TEST_F(ServiceOperationsTest, HistoryComesFromMemoryOrEvenlyFromTheWholeStoredPeriod) {
    makeRuntime();
    passes(5);
    // Five passes and 995 older rows make 1000 stored rows.
    storeOlderRows(995);
    ASSERT_EQ(store_->recent(2000).size(), 1000u);
    const auto memory = state();
    const auto inMemory = timestamps(memory.history);

    const struct {
        std::int64_t limit;
        std::size_t expected;
        bool stored;
    } cases[] = {{4, 4, false},   {0, 0, false},    {-1, 0, false},
                 {599, 5, false}, {600, 600, true}, {601, 600, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.limit);
        const auto answer = dashboard(row.limit);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->history().size(), row.expected);
        ASSERT_EQ(answer->coolingHistory().size(), row.expected);
        EXPECT_EQ(timestamps(answer->history()), timestamps(answer->coolingHistory()));
        if (!row.stored) {
            // A memory answer is the newest `expected` samples in order: limit 4 gives samples 2
            // through 5 of the 5.
            const std::vector<MonotonicInstant> last(
                inMemory.end() - static_cast<std::ptrdiff_t>(row.expected), inMemory.end());
            EXPECT_EQ(timestamps(answer->history()), last);
            continue;
        }
        // Oldest first, from the oldest row to the newest pass, spread over all 1000.
        const auto spread = timestamps(answer->history());
        EXPECT_EQ(spread.front(), MonotonicInstant(1));
        EXPECT_EQ(spread.back(), inMemory.back());
        EXPECT_TRUE(std::is_sorted(spread.begin(), spread.end()));
        EXPECT_EQ(std::adjacent_find(spread.begin(), spread.end()), spread.end()) << "no row twice";
        // The store's rows themselves, host and cooling sample alike.
        const auto rows = store_->sampledTelemetry(600);
        ASSERT_EQ(rows.size(), answer->history().size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(answer->history()[i], rows[i].host()) << i;
            EXPECT_EQ(answer->coolingHistory()[i], rows[i].cooling()) << i;
        }
    }
    // Nothing of it changed the runtime.
    EXPECT_EQ(state().revision, 5u);
    EXPECT_EQ(state().latest, memory.latest);
}

// The store answers a full history request only with at least as many rows as memory holds samples
// within the store's retention; else memory answers, with those samples only. Three passes, the
// second and third after `meanwhile`; with `dayLater`, two more a day later, and the store then pruned.
TEST_F(ServiceOperationsTest, TheFullHistoryComesFromTheStoreOnlyWhenItHoldsWhatMemoryHoldsOfItsPeriod) {
    const struct {
        const char* name;
        bool store;
        const char* meanwhile;
        bool dayLater;
        const char* change;
        std::size_t otherRows; // stored besides the passes', within the retention
        bool fromStore;
        std::size_t samples;
    } cases[] = {
        {"no store", false, nullptr, false, nullptr, 0, false, 3},
        {"an empty store", true, nullptr, false, "DELETE FROM dashboard_snapshots;", 0, false, 3},
        {"a failing store", true, nullptr, false, "DROP TABLE dashboard_snapshots;", 0, false, 3},
        {"a store holding fewer", true, nullptr, false, "DELETE FROM dashboard_snapshots WHERE revision > 1;",
         0, false, 3},
        // Refused as a full disk or another writer refuses them, which leaves the file whole.
        {"appends failing", true,
         "CREATE TRIGGER refuse BEFORE INSERT ON dashboard_snapshots BEGIN "
         "SELECT RAISE(FAIL, 'database or disk is full'); END;",
         false, nullptr, 0, false, 3},
        // After a long suspend, or a clock set forward: memory keeps its passes by count.
        {"passes held beyond the retention and a store pruned of them", true, nullptr, true, nullptr, 2, true,
         4},
        {"passes held beyond the retention and an empty store", true, nullptr, true,
         "DELETE FROM dashboard_snapshots;", 0, false, 2},
    };
    // Each row deletes the database folder and rebuilds the runtime, so no row sees another's rows
    // or triggers.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        runtime_.reset();
        store_.reset();
        std::filesystem::remove_all(TelemetryStore::defaultDatabaseURL().parent_path());
        useStore_ = row.store;
        makeRuntime();
        // One pass stores a row before any `meanwhile` statement runs, so "appends failing" keeps
        // that single row against the 3 samples memory holds.
        pass();
        if (row.meanwhile) {
            RawDatabase(TelemetryStore::defaultDatabaseURL()).execute(row.meanwhile);
        }
        passes(2);
        if (row.dayLater) {
            wallClock_->advance(std::chrono::hours(24));
            // With a day passed, memory holds 5 samples but only the last 2 are within the
            // retention; the prune keeps just those 2 rows in the store.
            passes(2);
            store_->prune(Date::from(wallClock_->now()));
        }
        if (row.change) {
            RawDatabase(TelemetryStore::defaultDatabaseURL()).execute(row.change);
        }
        // In the pruned-store row the 2 extra rows bring the store to 4, at least the 2 memory
        // holds of the period, so the store answers with 4; the emptied store holds 0, so memory
        // answers with its 2 recent samples, not all 5.
        storeOlderRows(row.otherRows);
        const auto answer = dashboard(600);
        ASSERT_TRUE(answer);
        const auto held = timestamps(state().history);
        // A store answer must equal the store's own sampling; a memory answer must equal the
        // newest `samples` held.
        const auto expected = row.fromStore
                                  ? timestamps(store_->sampledHosts(600))
                                  : std::vector<MonotonicInstant>(
                                        held.end() - static_cast<std::ptrdiff_t>(row.samples), held.end());
        EXPECT_EQ(expected.size(), row.samples);
        EXPECT_EQ(timestamps(answer->history()), expected);
        EXPECT_EQ(timestamps(answer->coolingHistory()), expected);
    }
}

TEST_F(ServiceOperationsTest, TheFirstRequestsRunAPassAndHealthFollowsIt) {
    makeRuntime();
    // Before any pass, health reports "starting" with 0.
    EXPECT_EQ(driver_.run(runtime_->health()), (AgentHealth{ProtocolVersion::current, "starting", 0}));

    // The first dashboard request runs a pass itself, publishing revision 1 with one history
    // sample.
    const auto first = dashboard(4);
    ASSERT_TRUE(first);
    EXPECT_EQ(metrics_->passes(), 1u);
    EXPECT_EQ(first->revision(), 1u);
    EXPECT_EQ(first->history().size(), 1u);
    EXPECT_EQ(driver_.run(runtime_->health()), (AgentHealth{ProtocolVersion::current, "healthy", 1}));

    // An intent on a fresh runtime samples first too.
    runtime_.reset();
    makeRuntime();
    // The metrics counter is the fixture's, so the new runtime's first pass brings it to 2; that
    // pass publishes revision 1 and the accepted intent 2.
    const auto result = submit(CoolingIntent::selectProfile(CoolingProfile::calm), 0);
    EXPECT_TRUE(accepted(result));
    EXPECT_EQ(metrics_->passes(), 2u);
    EXPECT_EQ(result.dashboardRevision, 2u) << "the pass's revision and the intent's";
}

TEST_F(ServiceOperationsTest, DeletingTheHistoryEmptiesMemoryAndStoreOrThrowsTheStoresError) {
    machine_.temperatures = {101.0}; // an episode, so that there are notification events
    makeRuntime();
    passes(3);
    // At 101 °C the three passes raise notification events, so the deletion has events to clear.
    ASSERT_FALSE(state().notificationEvents.empty());
    const auto published = latest();
    driver_.run(runtime_->deleteHistory());
    EXPECT_TRUE(state().history.empty());
    EXPECT_TRUE(state().coolingHistory.empty());
    EXPECT_TRUE(state().notificationEvents.empty());
    EXPECT_TRUE(store_->recent(10).empty());
    // Deletion clears the histories, events and store, but the published snapshot stays.
    EXPECT_EQ(latest(), published) << "the snapshot stays until the next pass";
    EXPECT_EQ(log_->count("agent.history_deleted"), 1u);

    passes(2);
    // Two passes store two rows; the trigger then aborts every delete from dashboard_snapshots.
    RawDatabase(TelemetryStore::defaultDatabaseURL())
        .execute("CREATE TRIGGER keep BEFORE DELETE ON dashboard_snapshots BEGIN SELECT RAISE(ABORT, "
                 "'kept'); END;");
    const auto ended = std::make_shared<std::optional<bool>>();
    // The handler records whether the failure was a TelemetryStoreError; `ended` stays without a
    // value until the handler runs, which the assertion below checks.
    asio::co_spawn(driver_.io, runtime_->deleteHistory(), [ended](std::exception_ptr error) {
        bool threwStoreError = false;
        try {
            if (error) {
                std::rethrow_exception(error);
            }
        } catch (const TelemetryStoreError&) {
            threwStoreError = true;
        }
        *ended = threwStoreError;
    });
    driver_.settle();
    ASSERT_TRUE(ended->has_value());
    EXPECT_TRUE(**ended) << "the store's error reaches the caller";
    EXPECT_EQ(log_->count("agent.history_deleted"), 1u) << "not logged again";
    // Memory was emptied even though the store kept its rows, so memory is cleared before the
    // store is asked.
    EXPECT_TRUE(state().history.empty()) << "memory is emptied first";
    EXPECT_TRUE(state().coolingHistory.empty());
    EXPECT_EQ(store_->recent(10).size(), 2u);
}

TEST_F(ServiceOperationsTest, TwelveCustomProfilesAtMostAndDeletingTheSelectedOneClearsTheSelection) {
    makeRuntime();
    pass();
    std::vector<UUID> ids;
    // Each intent's expected revision counts the accepted intents before it: 0 for the first, 12
    // after twelve.
    for (std::uint64_t i = 0; i < 12; ++i) {
        ids.push_back(UUID::random());
        ASSERT_TRUE(accepted(
            submit(CoolingIntent::saveCustomProfile(customProfile(ids.back(), "P" + std::to_string(i))), i)));
    }
    // A thirteenth distinct profile is refused, and the refusal does not raise the count, so the
    // following save also passes 12.
    const auto thirteenth =
        submit(CoolingIntent::saveCustomProfile(customProfile(UUID::random(), "P12")), 12);
    EXPECT_EQ(thirteenth.outcome,
              CoolingIntentOutcome::rejected(CoolingIntentRejection::invalidForCurrentState));
    // Saving over an existing id is accepted at the cap, since it replaces rather than adds.
    EXPECT_TRUE(accepted(submit(CoolingIntent::saveCustomProfile(customProfile(ids[3], "P3 again")), 12)));
    ASSERT_EQ(dashboard(0)->customCoolingProfiles().size(), 12u);
    EXPECT_EQ(storedProfiles().size(), 12u);
    EXPECT_EQ(dashboard(0)->selectedCustomProfileID(), ids[3]) << "a saved profile is selected";

    // Deleting another profile keeps the selection; deleting the selected one clears it, in memory
    // and in the preference store.
    EXPECT_TRUE(accepted(submit(CoolingIntent::deleteCustomProfile(ids[0]), 13)));
    EXPECT_EQ(dashboard(0)->selectedCustomProfileID(), ids[3]) << "another one's deletion keeps it";
    EXPECT_TRUE(accepted(submit(CoolingIntent::deleteCustomProfile(ids[3]), 14)));
    const auto after = dashboard(0);
    EXPECT_EQ(after->selectedCustomProfileID(), std::nullopt);
    EXPECT_EQ(after->customCoolingProfiles().size(), 10u);
    EXPECT_EQ(storedProfiles().size(), 10u);
    EXPECT_EQ(AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->loadSelectedCustomProfileID(),
              std::nullopt);
}

TEST_F(ServiceOperationsTest, ARejectionChangesNothingPublishedAndAnAcceptanceRepublishes) {
    makeRuntime();
    passes(2);
    const auto before = latest();
    // An expected revision of 5, above the 2 published, is refused as stale.
    const auto stale = submit(CoolingIntent::selectProfile(CoolingProfile::calm), 5);
    EXPECT_EQ(stale.outcome, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision));
    EXPECT_EQ(state().revision, 2u);
    EXPECT_EQ(latest(), before);
    // The rejection is the first intent-result log entry, at warning level, with its metadata
    // naming intent, outcome and phase.
    const auto rejection = log_->named("agent.cooling_intent_result").at(0);
    EXPECT_EQ(rejection.level, ThermalLogLevel::warning);
    EXPECT_EQ(rejection.metadata,
              (EventMetadata{{"intent", "select_profile"},
                             {"outcome", "rejected_staleRevision"},
                             {"phase", std::string(rawValue(stale.controlState.phase()))}}));

    // Moving the clock 1 s separates the acceptance's generatedAt from the pass's, so a republish
    // shows as the new time.
    clock_->advance(Duration::seconds(1));
    const auto result = submit(CoolingIntent::selectProfile(CoolingProfile::calm), 0);
    ASSERT_TRUE(accepted(result));
    EXPECT_EQ(result.dashboardRevision, 3u);
    EXPECT_EQ(state().revision, 3u);
    const auto published = latest();
    EXPECT_EQ(published->revision(), 3u);
    EXPECT_EQ(published->controlState(), result.controlState);
    // The acceptance republishes the old sample with the new control state; it adds no stored row,
    // but the chosen profile is persisted.
    EXPECT_EQ(published->host(), before->host()) << "no new sample";
    EXPECT_EQ(published->generatedAt(), clock_->now());
    EXPECT_EQ(store_->recent(10).size(), 2u) << "nothing stored";
    EXPECT_EQ(AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->loadProfile(), CoolingProfile::calm);
    // The acceptance is the second log entry, at notice level.
    const auto acceptance = log_->named("agent.cooling_intent_result").at(1);
    EXPECT_EQ(acceptance.level, ThermalLogLevel::notice);
    EXPECT_EQ(acceptance.metadata.at("outcome"), "accepted");
}

TEST_F(ServiceOperationsTest, CoolNowIsReconciledAgainWhileControlIsNotTakenYet) {
    const struct {
        HelperProvisioningStatus status;
        int reconciliations;
    } cases[] = {
        {HelperProvisioningStatus::enabledAwaitingAuthentication, 3},
        {HelperProvisioningStatus::authenticated, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(rawValue(row.status));
        runtime_.reset();
        status_->status = row.status;
        makeControllableRuntime();
        pass();
        const int before = status_->queries;
        const auto result = submit(CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), 0);
        ASSERT_TRUE(accepted(result));
        // One status query for the projection the intent is judged with, two for each reconciliation.
        EXPECT_EQ(status_->queries - before, 1 + 2 * row.reconciliations);
        EXPECT_TRUE(result.controlState.coolNow().has_value());
    }
}

TEST_F(ServiceOperationsTest, StopAndRestoreEndsSamplingOnlyOnceTheSystemOwnsTheFans) {
    const struct {
        const char* name;
        bool powerEvents;
        CoolingControlPhase phase;
        bool sampling;
    } cases[] = {
        {"the fans are the system's", true, CoolingControlPhase::appleOwned, false},
        {"fan control withheld", false, CoolingControlPhase::degraded, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        runtime_.reset();
        // Ending the previous row's pending sleep and settling lets its sampling task finish
        // before the next runtime starts.
        sleeper_->finish();
        driver_.settle();
        makeRuntime();
        // Only with power-event monitoring does stop-and-restore reach the system-owned phase and
        // end sampling; without it the phase is degraded and sampling goes on.
        if (row.powerEvents) {
            driver_.run(runtime_->powerEventMonitoringStarted());
        }
        driver_.run(runtime_->start());
        ASSERT_TRUE(state().sampling);
        const auto result = submit(CoolingIntent::stopMonitoringAndRestore(), 0);
        ASSERT_TRUE(accepted(result));
        EXPECT_EQ(result.controlState.phase(), row.phase);
        EXPECT_EQ(state().sampling, row.sampling);
    }
}

// A retried save must not undo what was saved since: the replay is answered, nothing is applied again.
TEST_F(ServiceOperationsTest, AReplayedSaveLeavesANewerVersionInPlace) {
    makeRuntime();
    pass();
    const UUID profile = UUID::random();
    const UUID firstSave = UUID::random();
    // The first save's intent id is kept so the same intent can be replayed later.
    const auto first =
        submit(CoolingIntent::saveCustomProfile(customProfile(profile, "Quiet")), 0, firstSave);
    ASSERT_TRUE(accepted(first));
    ASSERT_TRUE(
        accepted(submit(CoolingIntent::saveCustomProfile(customProfile(profile, "Quiet, edited")), 1)));
    const auto before = state();

    // The replay carries the first save's id, its original contents and its expected revision 0.
    const auto replay =
        submit(CoolingIntent::saveCustomProfile(customProfile(profile, "Quiet")), 0, firstSave);
    EXPECT_EQ(replay.intentID, firstSave);
    EXPECT_TRUE(accepted(replay));
    // The replay returns the first answer's revision instead of a new one.
    EXPECT_EQ(replay.dashboardRevision, first.dashboardRevision) << "the stored answer's revision";

    ASSERT_EQ(dashboard(0)->customCoolingProfiles().size(), 1u);
    EXPECT_EQ(dashboard(0)->customCoolingProfiles()[0].name(), "Quiet, edited") << "in memory";
    ASSERT_EQ(storedProfiles().size(), 1u);
    EXPECT_EQ(storedProfiles()[0].name(), "Quiet, edited") << "in the preference store";
    // Nothing is republished; the edited name stands in memory, in the preference store and in the
    // snapshot.
    EXPECT_EQ(state().revision, before.revision) << "nothing published";
    EXPECT_EQ(state().latest, before.latest);
    EXPECT_EQ(latest()->customCoolingProfiles()[0].name(), "Quiet, edited") << "in the snapshot";
}

TEST_F(ServiceOperationsTest, AReplayedSaveDoesNotBringBackAProfileDeletedSince) {
    makeRuntime();
    pass();
    const UUID profile = UUID::random();
    const UUID save = UUID::random();
    ASSERT_TRUE(accepted(submit(CoolingIntent::saveCustomProfile(customProfile(profile, "Quiet")), 0, save)));
    ASSERT_TRUE(accepted(submit(CoolingIntent::deleteCustomProfile(profile), 1)));

    // The replay is still answered as accepted, but the deleted profile stays deleted and no
    // selection returns.
    EXPECT_TRUE(accepted(submit(CoolingIntent::saveCustomProfile(customProfile(profile, "Quiet")), 0, save)));
    EXPECT_TRUE(dashboard(0)->customCoolingProfiles().empty());
    EXPECT_EQ(dashboard(0)->selectedCustomProfileID(), std::nullopt);
    EXPECT_TRUE(storedProfiles().empty());
    EXPECT_TRUE(latest()->customCoolingProfiles().empty());
}

// Passes publish while the intent's reconciliation waits on the helper: what the intent publishes comes
// after them, never before.
TEST_F(ServiceOperationsTest, PassesDuringAHeldReconciliationNeverTakeTheRevisionBack) {
    // The balanced profile is saved before the runtime starts, so the first pass reconciles it: an
    // acquire, then one update.
    AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->saveProfile(CoolingProfile::balanced);
    makeControllableRuntime();
    pass();
    ASSERT_EQ(helper_->takeCalls(), (std::vector<std::string>{"acquire", "update s1#1"}));

    // The next "update" call to the helper is held, which leaves the intent's reconciliation
    // waiting.
    helper_->held.holdNext("update");
    // driver_.start leaves the intent running; its result is checked at two levels before being
    // read.
    auto submitted = driver_.start(runtime_->submitCoolingIntent(
        UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::aggressive)));
    ASSERT_EQ(helper_->held.count(), 1u) << "the reconciliation waits for the helper";
    // Two passes publish revisions 2 and 3 while the reconciliation waits.
    passes(2);
    ASSERT_EQ(state().revision, 3u);
    const auto newestPass = latest();

    helper_->held.releaseOldest();
    driver_.settle();
    ASSERT_TRUE(*submitted && **submitted);
    const CoolingIntentResult& result = ***submitted;
    ASSERT_TRUE(accepted(result));
    // The result's revision is 2, the one following the snapshot it was judged against, yet what
    // it publishes is 4, after both passes.
    EXPECT_EQ(result.dashboardRevision, 2u) << "the revision after the snapshot it was judged against";
    EXPECT_EQ(state().revision, 4u);
    const auto published = latest();
    EXPECT_EQ(published->revision(), 4u);
    // The intent republishes the newest pass's sample and previews with its own control state,
    // never an older sample.
    EXPECT_EQ(published->host(), newestPass->host()) << "the newest sample stays published";
    EXPECT_EQ(published->coolingPreviews(), newestPass->coolingPreviews());
    EXPECT_EQ(published->controlState(), result.controlState);
    EXPECT_EQ(published->controlState()->requestedProfile(), CoolingProfile::aggressive);
}

} // namespace
} // namespace orvella::test
