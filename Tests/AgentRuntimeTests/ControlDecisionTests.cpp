// The capability rules, the control plan, and the control state the runtime publishes around them:
// refreshes without a sample, and a refresh made while a pass waits on the helper.
#include "AgentRuntimeFixture.hpp"

#include <AgentRuntime/CoolingCapabilityDecision.hpp>

namespace orvella::test {
namespace {

using Reason = CoolingCapability::MonitoringOnlyReason;

// Each row differs from the certified cell in one respect or pairs two rules to show which wins: a
// virtual machine outranks confirmed fanlessness, a preview system outranks two fans, and missing
// power events outrank a one-fan count that would otherwise be uncertified.
TEST(CoolingCapabilityDecisionTest, TheFirstRuleThatAppliesDecides) {
    // Starts from the certified machine and applies one change, so a row fails only for the rule
    // it names.
    const auto with = [](auto change) {
        AgentRuntimeEnvironment environment = certifiedMachine();
        change(environment);
        return environment;
    };
    const auto unchanged = [](AgentRuntimeEnvironment&) {};
    // Two active fans is the count the certified cell needs; the rows with another model or
    // without the build's cell show it is not enough on its own.
    const auto twoFans = FanTopologyObservation::active(2);
    const struct {
        const char* name;
        AgentRuntimeEnvironment environment;
        bool powerEvents;
        FanTopologyObservation fans;
        CoolingCapability expected;
    } cases[] = {
        {"a virtual machine, whatever the fans", with([](auto& e) { e.virtualized = true; }), true,
         FanTopologyObservation::fanlessConfirmed(),
         CoolingCapability::monitoringOnly(Reason::virtualMachine)},
        {"a preview system", with([](auto& e) { e.operatingSystem.isPreview = true; }), true, twoFans,
         CoolingCapability::monitoringOnly(Reason::previewOS)},
        {"no fans, even on the certified model", with(unchanged), true,
         FanTopologyObservation::fanlessConfirmed(),
         CoolingCapability::fanlessConfirmed("observed-fnum-zero:Mac16,5")},
        {"a fan count that is not clear", with(unchanged), true, FanTopologyObservation::ambiguous(),
         CoolingCapability::monitoringOnly(Reason::ambiguousFanTopology)},
        {"no sleep and wake notifications", with(unchanged), false, twoFans,
         CoolingCapability::degraded("Sleep/wake monitoring is unavailable; fan control is disabled.")},
        {"no notifications comes before the fan count", with(unchanged), false,
         FanTopologyObservation::active(1),
         CoolingCapability::degraded("Sleep/wake monitoring is unavailable; fan control is disabled.")},
        {"one fan on the certified model", with(unchanged), true, FanTopologyObservation::active(1),
         CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild)},
        {"another model with two fans", with([](auto& e) { e.hardware.modelIdentifier = "Mac15,9"; }), true,
         twoFans, CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild)},
        {"a build without the cell", with([](auto& e) { e.activeControlSupport.reset(); }), true, twoFans,
         CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild)},
        {"the certified cell", with(unchanged), true, twoFans,
         CoolingCapability::controllable("apple-silicon-fan-v1:Mac16,5")},
    };
    for (const auto& row : cases) {
        // The arguments are the environment, whether power events are available, and the observed
        // fan topology.
        EXPECT_EQ(decideCoolingCapability(row.environment, row.powerEvents, row.fans), row.expected)
            << row.name;
    }

    // The helper's own status counts only on a controllable machine.
    const auto authenticated = HelperProvisioningStatus::authenticated;
    // A controllable machine passes the helper's status through unchanged.
    EXPECT_EQ(helperStatusForEvaluation(CoolingCapability::controllable("cell"), authenticated),
              authenticated);
    // A machine monitored only for want of certification reports notAvailableInBuild, whatever the
    // helper says.
    EXPECT_EQ(helperStatusForEvaluation(
                  CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild), authenticated),
              HelperProvisioningStatus::notAvailableInBuild);
    // A preview system, a fanless machine and a degraded one all report notApplicable instead.
    for (const auto& other : {CoolingCapability::monitoringOnly(Reason::previewOS),
                              CoolingCapability::fanlessConfirmed("x"), CoolingCapability::degraded("y")}) {
        EXPECT_EQ(helperStatusForEvaluation(other, authenticated), HelperProvisioningStatus::notApplicable);
    }
}

// The certified machine made controllable, with the cell identifier the capability rules produce
// for it; the plan rows change only its cooling where needed.
CapabilitySnapshot controllable() {
    return CapabilitySnapshot{.hardware = certifiedMachine().hardware,
                              .operatingSystem = certifiedMachine().operatingSystem,
                              .cooling = CoolingCapability::controllable("apple-silicon-fan-v1:Mac16,5"),
                              .generatedAt = MonotonicInstant(0),
                              .registryDigest = "",
                              .agentConnected = true};
}

// Requested and effective profile are the same, the helper is authenticated and the phase
// appleOwned; revision 7 is what an applied frame must carry. Cool Now, when asked for, runs five
// minutes (300 s) on the same profile.
CoolingControlState requestedState(CoolingProfile profile, std::optional<double> demand,
                                   bool coolNow = false) {
    return CoolingControlState(CoolingControlState::Fields{
        .preferenceRevision = 7,
        .requestedProfile = profile,
        .effectiveProfile = profile,
        .phase = CoolingControlPhase::appleOwned,
        .helperStatus = HelperProvisioningStatus::authenticated,
        .evaluatedDemand = demand,
        .reasonCodes = {"temperature_profile"},
        .coolNow =
            coolNow ? std::optional(CoolNowStatus(CoolNowDuration::fiveMinutes, 300, profile)) : std::nullopt,
    });
}

// The override expected when the fans are handed back: zero demand, not a simulation, and the
// hand-back code after temperature_profile.
CoolingProfilePreview handedBack(CoolingProfile profile, std::string code) {
    return CoolingProfilePreview(profile, 0, {"temperature_profile", std::move(code)}, false);
}

TEST(AgentControlPlanTest, EachRuleGivesItsDirectiveAndOverride) {
    // Now is 100 s on the monotonic clock, so the engaging evaluation below happens at 40 s.
    const MonotonicInstant now(100 * nanosecondsPerSecond);
    // Leaves the comfort controller engaged at a demand of 0.5, evaluated 60 s before now, so rows
    // can test release after the dwell and the resets.
    const auto engaged = [&](CoolingComfortController& comfort) {
        comfort.evaluate(0.5, 0, false, true, MonotonicInstant(now.rawValue() - 60 * nanosecondsPerSecond));
    };
    // Leaves a freshly made controller untouched.
    const auto idle = [](CoolingComfortController&) {};
    // The empty frame that makeFrame returns for a row whose frame is refused.
    const std::optional<AgentControlFrame> refused;
    // A row gives the plan's inputs, how the controller is prepared, and either the expected
    // directive and override or the expected frame: serious and critical pressure hand back even
    // under Cool Now, and a missing temperature hands back with its own code.
    const struct {
        const char* name;
        CapabilitySnapshot capability;
        CoolingControlState requested;
        std::optional<double> temperature;
        ProductThermalState pressure;
        double deterministic;
        std::function<void(CoolingComfortController&)> before;
        bool frameRefused;
        // None for a plan that applies a frame.
        std::optional<AgentControlDirective> directive;
        std::optional<CoolingProfilePreview> override;
        // For a frame: its demand, and the comfort demand the preview shows.
        std::uint16_t frameDemand;
        double previewDemand;
    } cases[] = {
        {"an uncontrollable machine takes no part",
         [] {
             auto capability = controllable();
             capability.cooling = CoolingCapability::monitoringOnly(Reason::previewOS);
             return capability;
         }(),
         requestedState(CoolingProfile::balanced, 0.8), 85.0, ProductThermalState::nominal, 0.65, engaged,
         false, AgentControlDirective::ineligible(), std::nullopt, 0, 0},
        {"macOS control requested", controllable(), requestedState(CoolingProfile::appleSystem, 0), 85.0,
         ProductThermalState::nominal, 0, engaged, false, AgentControlDirective::appleSystem(), std::nullopt,
         0, 0},
        {"critical pressure hands the fans back first", controllable(),
         requestedState(CoolingProfile::balanced, 0.8), 85.0, ProductThermalState::critical, 0.65, engaged,
         false, AgentControlDirective::appleSystem(),
         handedBack(CoolingProfile::balanced, "os_thermal_pressure_restore"), 0, 0},
        {"serious pressure wins over Cool Now", controllable(), requestedState(CoolingProfile::calm, 1, true),
         85.0, ProductThermalState::serious, 0.4, idle, false, AgentControlDirective::appleSystem(),
         handedBack(CoolingProfile::calm, "os_thermal_pressure_restore"), 0, 0},
        {"Cool Now on macOS control still cools, at the floor", controllable(),
         requestedState(CoolingProfile::appleSystem, 0, true), 60.0, ProductThermalState::fair, 0, idle,
         false, std::nullopt, std::nullopt, 10000, 1},
        {"a demand the comfort controller takes up", controllable(),
         requestedState(CoolingProfile::balanced, 0.45), 81.0, ProductThermalState::nominal, 0.45, idle,
         false, std::nullopt, std::nullopt, 4500, 0.45},
        {"below the engagement threshold", controllable(), requestedState(CoolingProfile::balanced, 0.05),
         70.0, ProductThermalState::nominal, 0, idle, false, AgentControlDirective::appleSystem(),
         handedBack(CoolingProfile::balanced, "comfort_below_engagement_threshold"), 0, 0},
        {"released after the dwell", controllable(), requestedState(CoolingProfile::balanced, 0.01), 70.0,
         ProductThermalState::nominal, 0, engaged, false, AgentControlDirective::appleSystem(),
         handedBack(CoolingProfile::balanced, "comfort_release_dwell_complete"), 0, 0},
        {"no temperature", controllable(), requestedState(CoolingProfile::balanced, 0.8), std::nullopt,
         ProductThermalState::nominal, 0, engaged, false, AgentControlDirective::appleSystem(),
         handedBack(CoolingProfile::balanced, "required_temperature_unavailable"), 0, 0},
        {"the arbiter finds nothing to add", controllable(), requestedState(CoolingProfile::balanced, 0),
         72.5, ProductThermalState::nominal, 0.025, idle, false, AgentControlDirective::appleSystem(),
         std::nullopt, 0, 0},
        {"a frame whose digest is refused", controllable(), requestedState(CoolingProfile::balanced, 0.45),
         81.0, ProductThermalState::nominal, 0.45, idle, true, AgentControlDirective::appleSystem(),
         std::nullopt, 0, 0},
    };
    // Each row gets a fresh controller, so engagement from one row never carries into the next.
    for (const auto& row : cases) {
        CoolingComfortController comfort(CoolingComfortConfiguration::agentDefaults());
        row.before(comfort);
        // Passes each request on to makeControlFrame, except in the refused row, where the empty
        // result makes the plan fall back to appleSystem with no override.
        const ControlFrameMaking makeFrame = [&](std::uint64_t revision, NormalizedDemand demand,
                                                 const std::vector<std::string>& codes) {
            return row.frameRefused ? refused : makeControlFrame(revision, demand, codes);
        };
        const AgentRegulatedControlPlan plan =
            regulatedControlPlan(AgentControlPlanInputs{.capability = row.capability,
                                                        .requestedState = row.requested,
                                                        .temperature = row.temperature,
                                                        .thermalState = row.pressure,
                                                        .deterministicDemand = row.deterministic,
                                                        .now = now},
                                 comfort, CoolingDemandArbiter{}, makeFrame);
        // Rows that name a directive check the directive and override as a whole and stop there;
        // the rest must apply a frame.
        if (row.directive) {
            EXPECT_EQ(plan.directive, *row.directive) << row.name;
            EXPECT_EQ(plan.previewOverride, row.override) << row.name;
            continue;
        }
        const auto* apply = std::get_if<AgentControlDirective::Apply>(&plan.directive.value);
        ASSERT_TRUE(apply) << row.name;
        // 7 is the preference revision set by requestedState.
        EXPECT_EQ(apply->frame.preferenceRevision(), 7u) << row.name;
        // The frame's raw demand is the normalized demand scaled by 10000: 0.45 gives 4500 and
        // Cool Now's demand of 1 gives 10000.
        EXPECT_EQ(apply->frame.demand().rawValue(), row.frameDemand) << row.name;
        ASSERT_TRUE(plan.previewOverride) << row.name;
        // The preview for an applied frame keeps the requested profile, appleSystem in the Cool
        // Now row, and is real rather than simulated.
        EXPECT_EQ(plan.previewOverride->profile(), row.requested.requestedProfile()) << row.name;
        EXPECT_EQ(plan.previewOverride->normalizedDemand(), row.previewDemand) << row.name;
        EXPECT_FALSE(plan.previewOverride->simulationOnly()) << row.name;
        EXPECT_EQ(plan.previewOverride->reasonCodes().front(), "temperature_profile") << row.name;
        // Applying a frame leaves the comfort controller engaged, even in rows that began idle.
        EXPECT_TRUE(comfort.isEngaged()) << row.name;
    }
}

TEST(AgentControlPlanTest, ThePlansThatBypassTheComfortControllerResetIt) {
    // Serious and critical pressure both clear the controller completely: disengaged, with no last
    // evaluation time and a last demand of 0.
    for (const auto pressure : {ProductThermalState::serious, ProductThermalState::critical}) {
        CoolingComfortController comfort(CoolingComfortConfiguration::agentDefaults());
        // Engaged at instant 0 so there is state to clear.
        comfort.evaluate(0.5, 0, false, true, MonotonicInstant(0));
        ASSERT_TRUE(comfort.isEngaged());
        // The inputs are given in field order (capability, requested state, temperature, pressure,
        // deterministic demand, now), and no frame maker is passed.
        regulatedControlPlan({controllable(), requestedState(CoolingProfile::balanced, 0.5), 85.0, pressure,
                              0.65, MonotonicInstant(1)},
                             comfort, CoolingDemandArbiter{});
        EXPECT_FALSE(comfort.isEngaged());
        EXPECT_FALSE(comfort.lastEvaluatedAt());
        EXPECT_EQ(comfort.lastDemand(), 0);
    }
}

TEST(AgentControlPlanTest, MergedCodesAndTheOverriddenPreview) {
    // Merging keeps first appearances in order and drops repeats.
    EXPECT_EQ(mergedReasonCodes({"a", "b"}, {"b", "c"}), (std::vector<std::string>{"a", "b", "c"}));
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back("code_" + std::to_string(i));
    }
    const auto merged = mergedReasonCodes(twenty, {"late"});
    // The merge stops at 16 codes: twenty inputs plus "late" give the first sixteen, and "late" is
    // lost.
    EXPECT_EQ(merged, std::vector<std::string>(twenty.begin(), twenty.begin() + 16));

    const std::vector<CoolingProfilePreview> simulated{
        CoolingProfilePreview(CoolingProfile::calm, 0.2, {"temperature_profile"}, true),
        CoolingProfilePreview(CoolingProfile::balanced, 0.4, {"temperature_profile"}, true)};
    const CoolingProfilePreview override(CoolingProfile::balanced, 0, {"os_thermal_pressure_restore"}, false);
    // An override whose profile is already previewed replaces that preview in place: balanced's
    // simulated entry gives way, calm's stays.
    const AgentRegulatedControlPlan replacing{AgentControlDirective::appleSystem(), override};
    EXPECT_EQ(replacing.replacingSelectedPreview(simulated),
              (std::vector<CoolingProfilePreview>{simulated[0], override}));
    const CoolingProfilePreview custom(CoolingProfile::custom, 0.3, {"custom_temperature_curve"}, false);
    // A profile not among the previews is appended after them.
    const AgentRegulatedControlPlan appending{AgentControlDirective::appleSystem(), custom};
    EXPECT_EQ(appending.replacingSelectedPreview(simulated),
              (std::vector<CoolingProfilePreview>{simulated[0], simulated[1], custom}));
    const AgentRegulatedControlPlan none{AgentControlDirective::ineligible(), std::nullopt};
    // With no override the previews come back unchanged.
    EXPECT_EQ(none.replacingSelectedPreview(simulated), simulated);
}

// Of the cases here, a retry is wanted just when the intent begins Cool Now, the state shows Cool
// Now, the phase is ownershipUnknown or awaitingHelperAuthentication, no control failure is
// recorded, and the third argument is 0 or 1.
TEST(AgentControlPlanTest, OnlyACoolNowStartNotYetInControlIsReconciledAgain) {
    const auto state = [](CoolingControlPhase phase, bool coolNow,
                          std::optional<CoolingControlFailureCode> failure) {
        return CoolingControlState(CoolingControlState::Fields{
            .preferenceRevision = 1,
            .requestedProfile = CoolingProfile::balanced,
            .effectiveProfile = CoolingProfile::balanced,
            .phase = phase,
            .helperStatus = HelperProvisioningStatus::authenticated,
            .coolNow = coolNow ? std::optional(CoolNowStatus(CoolNowDuration::tenMinutes, 600,
                                                             CoolingProfile::balanced))
                               : std::nullopt,
            .lastControlFailure = failure,
        });
    };
    const CoolingIntent coolNow{CoolingIntent::BeginCoolNow{CoolNowDuration::tenMinutes}};
    const auto waiting = state(CoolingControlPhase::ownershipUnknown, true, std::nullopt);
    EXPECT_TRUE(AgentRuntime::shouldRetryAcceptedIntent(coolNow, waiting, 0));
    EXPECT_TRUE(AgentRuntime::shouldRetryAcceptedIntent(
        coolNow, state(CoolingControlPhase::awaitingHelperAuthentication, true, std::nullopt), 1));
    // At 2 the retries stop even though the state still waits.
    EXPECT_FALSE(AgentRuntime::shouldRetryAcceptedIntent(coolNow, waiting, 2));
    // Once the phase is active the Cool Now is in control and needs no retry.
    EXPECT_FALSE(AgentRuntime::shouldRetryAcceptedIntent(
        coolNow, state(CoolingControlPhase::active, true, std::nullopt), 0));
    EXPECT_FALSE(AgentRuntime::shouldRetryAcceptedIntent(
        coolNow, state(CoolingControlPhase::ownershipUnknown, false, std::nullopt), 0));
    // A recorded ioFailure also ends retrying.
    EXPECT_FALSE(AgentRuntime::shouldRetryAcceptedIntent(
        coolNow, state(CoolingControlPhase::ownershipUnknown, true, CoolingControlFailureCode::ioFailure),
        0));
    // A stop intent is not retried, even from the waiting state.
    EXPECT_FALSE(
        AgentRuntime::shouldRetryAcceptedIntent(CoolingIntent{CoolingIntent::StopCoolNow{}}, waiting, 0));
}

class PublishedControlStateTest : public AgentRuntimeFixture {
protected:
    // Balanced at 90 °C asks for 0.9 of the fans.
    void makeCoolingRuntime() {
        // The profile is saved under "Mac16,5|15", a key in the model-and-version form
        // adaptiveModelContext gives.
        AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->saveProfile(CoolingProfile::balanced);
        machine_.temperatures = {90.0};
        makeRuntime();
        // Power events are reported available before any pass, so the capability rules can find
        // the machine controllable.
        driver_.run(runtime_->powerEventMonitoringStarted());
    }
};

TEST_F(PublishedControlStateTest, PowerEventsDecideBetweenDegradedAndControllable) {
    makeCoolingRuntime();
    EXPECT_EQ(log_->count("agent.power_events_available"), 1u);
    pass();
    EXPECT_EQ(latest()->capability().cooling,
              CoolingCapability::controllable("apple-silicon-fan-v1:Mac16,5"));
    // The first pass takes control: phase active, with the helper acquired and sent one update.
    EXPECT_EQ(latest()->controlState()->phase(), CoolingControlPhase::active);
    EXPECT_EQ(helper_->takeCalls(), (std::vector<std::string>{"acquire", "update s1#1"}));

    // Losing power events hands the fans back at once, before any pass, and is logged as an error.
    driver_.run(runtime_->powerEventMonitoringUnavailable());
    EXPECT_EQ(log_->named("agent.power_events_unavailable").at(0).level, ThermalLogLevel::error);
    EXPECT_EQ(helper_->takeCalls(), (std::vector<std::string>{"restore s1"}))
        << "given back as before a sleep";
    // The next pass finds the machine degraded, and, as for any degraded machine in the capability
    // test, the helper's status becomes notApplicable.
    pass();
    EXPECT_EQ(latest()->capability().cooling,
              CoolingCapability::degraded("Sleep/wake monitoring is unavailable; fan control is disabled."));
    EXPECT_EQ(latest()->controlState()->helperStatus(), HelperProvisioningStatus::notApplicable);
}

TEST_F(PublishedControlStateTest, ARefreshRaisesTheRevisionOnlyOnceASnapshotExists) {
    makeCoolingRuntime();
    // Sleep and wake before any pass log their events but publish nothing: there is no snapshot to
    // refresh, so the revision stays 0.
    driver_.run(runtime_->prepareForSleep());
    driver_.run(runtime_->didWake());
    EXPECT_EQ(state().revision, 0u);
    EXPECT_FALSE(latest());
    EXPECT_EQ(log_->count("agent.wake_reconcile"), 1u);
    EXPECT_EQ(log_->count("agent.sleep_prepare"), 1u);

    pass();
    const auto sampled = latest();
    // Advancing the clock by a second shows the refresh is stamped with the time of the refresh,
    // not of the sample.
    clock_->advance(Duration::seconds(1));
    driver_.run(runtime_->prepareForSleep());
    const auto refreshed = latest();
    // Refreshing lifts the revision from 1 to 2 without a new sample, history entry or stored row.
    EXPECT_EQ(state().revision, 2u);
    EXPECT_EQ(refreshed->revision(), 2u);
    EXPECT_EQ(refreshed->generatedAt(), clock_->now());
    EXPECT_EQ(refreshed->host(), sampled->host()) << "no new sample";
    EXPECT_EQ(state().history.size(), 1u) << "nothing appended";
    EXPECT_EQ(store_->recent(10).size(), 1u) << "nothing stored";
    EXPECT_NE(refreshed->controlState(), sampled->controlState()) << "the fans were given back for the sleep";
}

TEST_F(PublishedControlStateTest, ARefreshWhileAPassWaitsOnTheHelperCountsInThePublishedRevision) {
    makeCoolingRuntime();
    pass();
    ASSERT_EQ(state().revision, 1u);
    // Clears the calls of the first pass so only the held pass's calls remain.
    helper_->takeCalls();

    // The next update to the helper is held, so the pass stops midway; by then it has already
    // published revision 2.
    helper_->held.holdNext("update");
    clock_->advance(Duration::seconds(2));
    // begin starts the pass without running it to completion; ended reports when it does.
    const auto ended = begin(runtime_->sample());
    ASSERT_EQ(helper_->held.count(), 1u) << "the pass waits for the helper's reply";
    ASSERT_EQ(state().revision, 2u);

    // Waking while the pass waits refreshes the snapshot to revision 3.
    driver_.run(runtime_->didWake());
    EXPECT_EQ(state().revision, 3u);
    EXPECT_EQ(latest()->revision(), 3u);

    // Releasing the held reply lets the pass finish; settle runs the remaining work.
    helper_->held.releaseOldest();
    driver_.settle();
    ASSERT_TRUE(*ended) << "the pass ended";
    const auto published = latest();
    EXPECT_EQ(published->revision(), 3u) << "the pass read the revision again after its wait";
    // The host sample is stamped with the clock's current time, two seconds past the first pass.
    EXPECT_EQ(published->host().timestamp, clock_->now());
    // The pass publishes at 3 without raising the revision again, so the refresh made during its
    // wait is neither lost nor counted twice.
    EXPECT_EQ(state().revision, 3u);
}

} // namespace
} // namespace orvella::test
