// The sampling pass as a whole: the first pass, the bounded histories, when the adaptive model is kept,
// what reaches the store, and the sampling task's start and end.
#include "AgentRuntimeFixture.hpp"
#include "RawDatabase.hpp"

#include <Platform/Coding/JSONCoder.hpp>

namespace orvella::test {
namespace {

class SamplingPassTest : public AgentRuntimeFixture {};

// The custom profile is written to the preference stores before makeRuntime, inside braces that
// close those stores first, so the runtime begins with it selected; its preview is the sixth one
// checked below.
TEST_F(SamplingPassTest, TheFirstPassPublishesAndStoresRevisionOne) {
    machine_.temperatures = {91.0, 70.0};
    // A custom curve that asks nothing below 95 °C shows any heat debt at all in its preview.
    {
        const UUID id = UUID::random();
        auto suites = AgentDefaultsStores::open(log_, "Mac16,5|15");
        suites.preferences->saveCustomProfiles(
            {CustomCoolingProfile::validating(id, 2, "Only heat", CustomCoolingAssistance::predictionAssisted,
                                              CustomCurve::validating({{95, 0}, {100, 1}}))});
        suites.preferences->saveSelectedCustomProfileID(id);
        suites.preferences->saveProfile(CoolingProfile::custom);
    }
    makeRuntime();
    // Before any pass the revision is 0 and nothing is published.
    EXPECT_EQ(state().revision, 0u);
    EXPECT_FALSE(latest());

    // The first pass publishes revision 1 and stores one row; both histories hold this single
    // sample.
    pass();
    const auto now = state();
    ASSERT_TRUE(now.latest);
    const DashboardSnapshot& snapshot = *now.latest;
    EXPECT_EQ(now.revision, 1u);
    EXPECT_EQ(snapshot.revision(), 1u);
    EXPECT_EQ(snapshot.generatedAt(), clock_->now());
    EXPECT_EQ(snapshot.host().temperatures.size(), 2u);
    EXPECT_EQ(now.history.size(), 1u);
    EXPECT_EQ(now.coolingHistory.size(), 1u);
    // No time has passed for the heat debt, however hot.
    ASSERT_EQ(snapshot.coolingPreviews().size(), 6u);
    // Index 5 holds the selected custom profile's preview, after the five built-in ones.
    EXPECT_EQ(snapshot.coolingPreviews()[5].normalizedDemand(), 0);
    EXPECT_EQ(snapshot.coolingPreviews()[5].reasonCodes(),
              std::vector<std::string>{"custom_temperature_curve"});
    // Three display forecasts from one sample and three adaptive ones before any update: none available.
    ASSERT_EQ(snapshot.forecasts().size(), 6u);
    // The first three forecasts are display outcomes and the last three no-action risks; horizons
    // repeat through i % 3, so i = 4 is checked against forecastHorizons[1].
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(snapshot.forecasts()[i].purpose,
                  i < 3 ? ForecastPurpose::displayOutcome : ForecastPurpose::noActionRisk);
        EXPECT_EQ(snapshot.forecasts()[i].horizonSeconds, AgentRuntime::forecastHorizons[i % 3]);
        EXPECT_EQ(snapshot.forecasts()[i].quality, MeasurementQuality::unavailable);
    }
    EXPECT_EQ(snapshot.capability().registryDigest,
              "fe5badffc8e82d388c06b0023174631011754d6f90b4d91c23ebf683d327cf9a");
    EXPECT_TRUE(snapshot.capability().agentConnected);
    EXPECT_EQ(snapshot.capability().generatedAt, snapshot.host().timestamp);

    // The stored row is the snapshot as published, histories left to the requests that ask for them.
    const auto stored = store_->recent(10);
    // The row as stored equals the published snapshot, but its histories come back empty.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], snapshot);
    EXPECT_TRUE(stored[0].history().empty());
    EXPECT_TRUE(stored[0].coolingHistory().empty());

    // The second pass counts the 2 s since the first: 11 °C above the 80 °C target for 2 s.
    pass();
    const auto custom = latest()->coolingPreviews()[5];
    // 91 °C is 11 °C above the target, held for 2 s: 2 × 11 / 3600 ≈ 0.00611, and 0.4 × 0.00611 ≈
    // 0.00244.
    EXPECT_NEAR(custom.normalizedDemand(), 0.4 * (2 * 11.0 / 3600), 1e-12);
    EXPECT_EQ(custom.reasonCodes(),
              (std::vector<std::string>{"custom_temperature_curve", "custom_heat_debt"}));
}

TEST_F(SamplingPassTest, HistoriesKeepTheNewest600SamplesAnd20Events) {
    makeRuntime();
    // An episode every 20 passes: two critical passes, then a recovery that outlasts its 30 s hold.
    metrics_->setScript([this](std::size_t pass) {
        machine_.temperatures = {pass % 20 < 2 ? 101.0 : 50.0};
        return sampleOf(machine_, clock_->now(), Date::from(wallClock_->now()));
    });
    std::vector<std::string> eventsInOrder;
    MonotonicInstant secondSample{0};
    // 601 passes is one more than the 600 kept, so the first sample drops out and the second
    // becomes the oldest; its timestamp is noted for that check.
    for (int count = 1; count <= 601; ++count) {
        pass();
        if (count == 2) {
            secondSample = clock_->now();
        }
        // Event ids are gathered across every published snapshot, each once and in the order first
        // seen, which gives the full sequence the 20 kept must come from.
        for (const auto& event : latest()->notificationEvents()) {
            if (std::find(eventsInOrder.begin(), eventsInOrder.end(), event.id()) == eventsInOrder.end()) {
                eventsInOrder.push_back(event.id());
            }
        }
    }
    const auto now = state();
    ASSERT_EQ(now.history.size(), 600u);
    EXPECT_EQ(now.history.front().timestamp, secondSample) << "the 601st sample dropped the first";
    EXPECT_EQ(now.history.back().timestamp, clock_->now());
    ASSERT_EQ(now.coolingHistory.size(), 600u);
    EXPECT_EQ(now.coolingHistory.front().timestamp(), secondSample);

    // More than 21 distinct events means the cap of 20 really dropped some.
    ASSERT_GT(eventsInOrder.size(), 21u);
    ASSERT_EQ(now.notificationEvents.size(), 20u);
    // The kept events are the newest 20 in order: with 25 seen, entry i must equal seen entry 5 +
    // i.
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(now.notificationEvents[i].id(), eventsInOrder[eventsInOrder.size() - 20 + i]);
    }
    EXPECT_EQ(latest()->notificationEvents(), now.notificationEvents);
}

TEST_F(SamplingPassTest, WithoutAStoreSnapshotsArePublishedInMemoryOnly) {
    // A runtime without metrics, or with a store but no blocking executor, is refused at
    // construction.
    EXPECT_THROW(makeRuntime([](AgentRuntimeDependencies& d) { d.metrics = nullptr; }),
                 std::invalid_argument);
    EXPECT_THROW(makeRuntime([](AgentRuntimeDependencies& d) { d.blockingExecutor = {}; }),
                 std::invalid_argument);
    // A runtime without a store is accepted with no blocking executor.
    makeRuntime([](AgentRuntimeDependencies& d) {
        d.store = nullptr;
        d.blockingExecutor = {};
    });
    passes(2);
    EXPECT_EQ(latest()->revision(), 2u);
    EXPECT_EQ(state().history.size(), 2u);
    // The fixture's store exists but was never handed to this runtime, so it stays empty.
    EXPECT_TRUE(store_->recent(10).empty());
}

// Stands between the runtime and the real store of the adaptive model, writing down what it saves.
struct CountingModelStore final : AdaptiveThermalModelPersisting {
    // The wrapped store is the one the runtime would otherwise use, so loads and saves still reach
    // it.
    explicit CountingModelStore(std::shared_ptr<AdaptiveThermalModelPersisting> inner)
        : inner(std::move(inner)) {}
    std::optional<AdaptiveThermalModelSnapshot> load() const override { return inner->load(); }
    void save(const AdaptiveThermalModelSnapshot& snapshot) override {
        // The count is noted before forwarding, so savedCounts lists every save in order,
        // including any the inner store fails.
        savedCounts.push_back(snapshot.observationCount());
        inner->save(snapshot);
    }
    std::shared_ptr<AdaptiveThermalModelPersisting> inner;
    std::vector<std::int64_t> savedCounts;
};

TEST_F(SamplingPassTest, TheAdaptiveModelIsKeptOnThePassThatReachesEachThreeHundredthUpdate) {
    // storedCount is the observation count saved before the runtime starts; nullopt saves no model
    // at all.
    const struct {
        const char* name;
        std::optional<std::int64_t> storedCount;
        std::vector<std::int64_t> expectedSaves;
    } cases[] = {
        // The first pass only pairs; each later one updates.
        {"a fresh model never at 0", std::nullopt, {}},
        {"at 300", 297, {300}},
        {"at 600", 597, {600}},
    };
    for (const auto& row : cases) {
        {
            auto suites = AgentDefaultsStores::open(log_, "Mac16,5|15");
            if (row.storedCount) {
                // A model kept with storedCount observations; with three updates ahead, 297
                // reaches 300 and 597 reaches 600.
                suites.adaptiveModel->save(AdaptiveThermalModelSnapshot(
                    1, AdaptiveThermalModelSnapshot::defaultCoefficients,
                    AdaptiveThermalModelSnapshot::initialCovariance(), *row.storedCount, 1, 2));
            }
            auto counting = std::make_shared<CountingModelStore>(suites.adaptiveModel);
            adaptiveModelStore_ = counting;
            makeRuntime();
            // Four passes: the first only pairs and the next three update, so a fresh model ends
            // at 3 and is never saved.
            passes(4);
            // A pass without a temperature updates nothing, and the next only pairs again: the count stays
            // where it is, and a model already kept at it is not kept again.
            machine_.temperatures = {std::nullopt};
            pass();
            machine_.temperatures = {61.5};
            pass();
            EXPECT_EQ(counting->savedCounts, row.expectedSaves) << row.name;
            if (row.storedCount) {
                const auto kept = AgentDefaultsStores::open(log_, "Mac16,5|15").adaptiveModel->load();
                ASSERT_TRUE(kept) << row.name;
                // Three updates in all: 297 becomes 300 and 597 becomes 600.
                EXPECT_EQ(kept->observationCount(), *row.storedCount + 3) << row.name;
            }
        }
        // The runtime is dropped, its pending work settled and the config folder removed, so the
        // next row starts without the previous row's preferences or model.
        runtime_.reset();
        driver_.settle();
        std::filesystem::remove_all(folder_.path() / "config");
    }
}

TEST_F(SamplingPassTest, FivePreviewsWithoutASelectedCustomProfile) {
    const struct {
        const char* name;
        bool storeProfile;
        bool selectIt;
    } cases[] = {
        {"none selected", true, false},
        {"a selection whose profile is gone", false, true},
    };
    // One id serves both rows: the first stores the profile without selecting it, the second
    // selects it without storing it.
    const UUID id = UUID::random();
    for (const auto& row : cases) {
        {
            auto suites = AgentDefaultsStores::open(log_, "Mac16,5|15");
            if (row.storeProfile) {
                suites.preferences->saveCustomProfiles({CustomCoolingProfile::starter(id, "Quiet desk")});
            }
            suites.preferences->saveSelectedCustomProfileID(row.selectIt ? std::optional(id) : std::nullopt);
            suites.preferences->saveProfile(CoolingProfile::custom);
        }
        makeRuntime();
        pass();
        const auto snapshot = latest();
        // Without a usable selection only the five built-in previews appear, each of them a
        // simulation.
        ASSERT_EQ(snapshot->coolingPreviews().size(), 5u) << row.name;
        const CoolingProfile expected[] = {CoolingProfile::appleSystem, CoolingProfile::systemMaximum,
                                           CoolingProfile::calm, CoolingProfile::balanced,
                                           CoolingProfile::aggressive};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(snapshot->coolingPreviews()[i].profile(), expected[i]) << row.name;
            EXPECT_TRUE(snapshot->coolingPreviews()[i].simulationOnly()) << row.name;
        }
        // A selection naming a profile that is no longer stored is not published.
        EXPECT_FALSE(snapshot->selectedCustomProfileID()) << row.name;
        EXPECT_EQ(snapshot->customCoolingProfiles().size(), row.storeProfile ? 1u : 0u) << row.name;
        // The same teardown as above, so each row starts from empty preferences.
        runtime_.reset();
        driver_.settle();
        std::filesystem::remove_all(folder_.path() / "config");
    }
}

TEST_F(SamplingPassTest, ASelectedCustomProfileAddsItsPreviewAndTheProfilesComeInNameOrder) {
    const UUID quiet = UUID::random();
    {
        auto suites = AgentDefaultsStores::open(log_, "Mac16,5|15");
        // A plain character order would put "Loud 10" before "Loud 9"; the expected order compares
        // the numbers within names as numbers.
        suites.preferences->saveCustomProfiles({CustomCoolingProfile::starter(quiet, "quiet"),
                                                CustomCoolingProfile::starter(UUID::random(), "Loud 10"),
                                                CustomCoolingProfile::starter(UUID::random(), "Loud 9")});
        // Only the selection is saved, not CoolingProfile::custom, yet the sixth preview still
        // appears.
        suites.preferences->saveSelectedCustomProfileID(quiet);
    }
    makeRuntime();
    pass();
    const auto snapshot = latest();
    ASSERT_EQ(snapshot->coolingPreviews().size(), 6u);
    EXPECT_EQ(snapshot->coolingPreviews()[5].profile(), CoolingProfile::custom);
    EXPECT_EQ(snapshot->selectedCustomProfileID(), quiet);
    std::vector<std::string> names;
    for (const auto& profile : snapshot->customCoolingProfiles()) {
        names.push_back(profile.name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Loud 9", "Loud 10", "quiet"}));
}

TEST_F(SamplingPassTest, AFailedAppendSkipsThePruneOfThatPass) {
    makeRuntime();
    pass();
    // A row two days old: the next prune removes it.
    {
        // The old row copies the first snapshot's capability and host, so it differs only in
        // revision, generatedAt and wall time.
        DashboardSnapshot::Fields old = [&] {
            const auto snapshot = latest();
            return DashboardSnapshot::Fields{.revision = 0,
                                             .capability = snapshot->capability(),
                                             .host = snapshot->host(),
                                             .generatedAt = MonotonicInstant(1)};
        }();
        // Back-dating the wall time by 48 hours puts the row outside the retention, so the next
        // prune that runs removes it.
        old.host.wallTime = Date::from(wallClock_->now() - std::chrono::hours(48));
        store_->append(DashboardSnapshot(std::move(old)));
    }
    ASSERT_EQ(store_->recent(2000).size(), 2u);
    // Each didWake raises the revision by one without running a pass, so the revision reaches a
    // chosen value while the store stays unchanged.
    const auto revisionsUpTo = [&](std::uint64_t target) {
        while (state().revision < target) {
            driver_.run(runtime_->didWake()); // raises the revision without a pass
        }
    };

    // A second connection to the same database file, used to install and remove the trigger
    // beneath the runtime's own store.
    RawDatabase database(TelemetryStore::defaultDatabaseURL());
    // Stopping at 299 makes the next pass publish revision 300, the one whose append the trigger
    // then refuses.
    revisionsUpTo(299);
    // The trigger aborts every insert into dashboard_snapshots; deletes are still allowed.
    database.execute("CREATE TRIGGER refuse BEFORE INSERT ON dashboard_snapshots "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    pass();
    ASSERT_EQ(state().revision, 300u);
    EXPECT_EQ(latest()->revision(), 300u) << "published whatever the store does";
    // The old row still being there shows that this pass pruned nothing after its append failed.
    EXPECT_EQ(store_->recent(2000).size(), 2u) << "nothing appended, nothing pruned";

    database.execute("DROP TRIGGER refuse;");
    revisionsUpTo(599);
    pass();
    ASSERT_EQ(state().revision, 600u);
    const auto rows = store_->recent(2000);
    // Two rows: the back-dated one pruned, the 600 row added; no 300 row was ever written.
    ASSERT_EQ(rows.size(), 2u) << "the old row pruned, this pass's row added";
    EXPECT_EQ(rows.back().revision(), 600u);
}

TEST_F(SamplingPassTest, StartingTwiceRunsOneTaskThatWaitsTwoSecondsAfterEachPass) {
    makeRuntime();
    // start and startForLifecycle both run, yet there is one start log entry and one pass, so the
    // second call began no further task.
    driver_.run(runtime_->start());
    driver_.run(runtime_->startForLifecycle());
    EXPECT_EQ(log_->count("agent.monitoring_start"), 1u);
    EXPECT_EQ(metrics_->passes(), 1u);
    EXPECT_TRUE(sleeper_->isSleeping());
    EXPECT_TRUE(state().sampling);

    // Each round advances the clock by 2 s and ends the pending sleep, and settling runs exactly
    // one more pass.
    for (int count = 2; count <= 4; ++count) {
        clock_->advance(Duration::seconds(2));
        ASSERT_TRUE(sleeper_->finish());
        driver_.settle();
        EXPECT_EQ(metrics_->passes(), static_cast<std::size_t>(count));
    }
    // Four sleeps of 2 s each were requested, the last one after the fourth pass.
    EXPECT_EQ(sleeper_->requested(), std::vector<Duration>(4, Duration::seconds(2)));
    EXPECT_EQ(state().revision, 4u);
}

TEST_F(SamplingPassTest, ShutdownDuringAPassLetsItPublishAndStartsNoOther) {
    makeRuntime();
    driver_.run(runtime_->start());
    ASSERT_EQ(state().revision, 1u);
    // The next pass's metrics call is held, so that pass stays in progress until release.
    metrics_->holdNext();
    // Ending the sleep starts pass two, which stops at the held metrics call.
    clock_->advance(Duration::seconds(2));
    sleeper_->finish();
    driver_.settle();
    ASSERT_TRUE(metrics_->isHolding());

    // Shutdown completes while pass two is still held.
    driver_.run(runtime_->shutdown());
    EXPECT_EQ(log_->count("agent.shutdown_prepare"), 1u);
    EXPECT_EQ(log_->count("agent.shutdown_complete"), 1u);
    EXPECT_FALSE(state().sampling);
    // The shutdown refreshed the published control state: revision 2.
    EXPECT_EQ(state().revision, 2u);
    ASSERT_TRUE(defaults_.adaptiveModel->load()) << "the model was kept";

    // Once released, the held pass finishes and publishes revision 3, above the 2 the shutdown
    // published.
    metrics_->release();
    driver_.settle();
    EXPECT_EQ(state().revision, 3u);
    EXPECT_EQ(latest()->revision(), 3u) << "the pass in progress published its snapshot";
    EXPECT_FALSE(sleeper_->isSleeping()) << "and the task ended instead of waiting for another";
    EXPECT_EQ(metrics_->passes(), 2u);
}

} // namespace
} // namespace orvella::test
