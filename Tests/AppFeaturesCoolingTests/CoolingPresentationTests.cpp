// The cooling screen's rules, one table per rule set, each row a situation the screen meets.
#include <AppFeatures/Cooling/CoolingPresentation.hpp>
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <Support/EnglishLocale.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::cooling_presentation_tests {
namespace {

using namespace cooling_testing;
using Inputs = CoolingPresentation::Inputs;

// Converts Qt strings so gtest can compare and print the whole list in one expectation.
std::vector<std::string> strings(const QStringList& texts) {
    std::vector<std::string> result;
    for (const auto& text : texts) {
        result.push_back(text.toStdString());
    }
    return result;
}

// The configuration identifier given here reappears in the capability reason, as the detail rows
// expect.
const CoolingCapability controllable = CoolingCapability::controllable("mac16-5.fan-pair");
const CoolingCapability fanlessConfirmed = CoolingCapability::fanlessConfirmed("mac14-2.fanless");
const CoolingCapability monitoringOnly =
    CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine);
// The degraded capability's message is what the capability reason and the primary blocker show for
// it.
const CoolingCapability degraded =
    CoolingCapability::degraded("Fan readings disagree with the expected layout.");

// Builds inputs with a control state, the helper service enabled and, unless given, a controllable
// capability; no intent is pending.
Inputs withState(StateDescription description, CoolingCapability capability = controllable) {
    return {.capability = std::move(capability),
            .controlState = makeState(std::move(description)),
            .helperServiceEnabled = true};
}

// Builds inputs with an intent in flight; a nullopt description leaves the control state empty, to
// test pending intents before any state arrives.
Inputs pending(CoolingIntent intent, std::optional<StateDescription> description,
               CoolingCapability capability = controllable) {
    return {.capability = std::move(capability),
            .controlState = description ? std::optional(makeState(*description)) : std::nullopt,
            .pendingIntent = std::move(intent),
            .helperServiceEnabled = true};
}

// Blocker without detail text, so its code's own title is what gets shown.
const CoolingControlBlocker fanlessBlocker{CoolingControlBlockerCode::certifiedFanless, std::nullopt};
const CoolingControlBlocker unverifiedBlocker{CoolingControlBlockerCode::ownershipUnverified, std::nullopt};

// Each row names a situation, its inputs and the exact summary line expected.
struct SummaryCase {
    const char* name;
    Inputs inputs;
    std::string summary;
};

// The rows show the precedence: a pending intent wins over any state, a missing state wins over a
// fanless capability, and otherwise the control phase decides.
TEST(CoolingPresentationTest, StatusSummaryFollowsTheFirstRuleThatHolds) {
    // Requested and effective both Calm while macOS owns the fans; only the demand varies between
    // rows.
    const auto appleOwnedCalm = [](std::optional<double> demand) {
        return StateDescription{.requested = CoolingProfile::calm,
                                .effective = CoolingProfile::calm,
                                .phase = CoolingControlPhase::appleOwned,
                                .demand = demand};
    };
    // Custom profile names are wrapped in U+2068 and U+2069, Unicode directional isolates, so a
    // right-to-left name cannot reorder the text around it. With Calm requested under Apple
    // ownership, only a demand of exactly 0 gives the standby line: 0.05 or no demand falls back
    // to the plain ownership message, as does requesting Apple System or a request not yet in
    // effect.
    const std::vector<SummaryCase> cases{
        {"no state",
         {.capability = controllable, .helperServiceEnabled = true},
         "macOS owns cooling. Live control status is not available yet."},
        {"a pending intent before verified control",
         pending(CoolingIntent::selectProfile(CoolingProfile::calm), StateDescription{}), "Applying Calm…"},
        {"a pending intent on a fanless machine without state",
         pending(CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes), std::nullopt, fanlessConfirmed),
         "Starting Cool Now and verifying fan response…"},
        {"pending save",
         pending(CoolingIntent::saveCustomProfile(customProfile(profileID(1), "Quiet desk")),
                 StateDescription{}),
         "Saving and applying \u2068Quiet desk\u2069…"},
        {"pending custom selection",
         pending(CoolingIntent::selectCustomProfile(profileID(1)), StateDescription{}),
         "Applying custom profile…"},
        {"pending deletion", pending(CoolingIntent::deleteCustomProfile(profileID(1)), StateDescription{}),
         "Deleting custom profile…"},
        {"pending stop", pending(CoolingIntent::stopCoolNow(), StateDescription{}), "Stopping Cool Now…"},
        {"pending return", pending(CoolingIntent::returnToAppleSystem(), StateDescription{}),
         "Returning fan control to macOS…"},
        {"pending restore", pending(CoolingIntent::stopMonitoringAndRestore(), StateDescription{}),
         "Returning fan control to macOS…"},
        {"verified control without demand", withState({}), "Smart control is active and verified."},
        {"verified control with demand", withState({.demand = 0.42}),
         "Smart control is active · 42% cooling demand"},
        {"verified control with full demand", withState({.demand = 1.0}),
         "Smart control is active · 100% cooling demand"},
        {"fanless through a blocker only",
         withState({.phase = CoolingControlPhase::appleOwned, .blockers = {fanlessBlocker}}),
         "Monitoring is active; this hardware has no fan channels."},
        {"fanless confirmed without state",
         {.capability = fanlessConfirmed},
         "macOS owns cooling. Live control status is not available yet."},
        {"smart mode standing by at demand exactly 0", withState(appleOwnedCalm(0.0)),
         "Smart mode is ready. macOS manages the fans until extra cooling is needed."},
        {"apple-owned at demand 0.05", withState(appleOwnedCalm(0.05)),
         "macOS currently owns and manages the fans."},
        {"apple-owned without demand", withState(appleOwnedCalm(std::nullopt)),
         "macOS currently owns and manages the fans."},
        {"apple-owned with Apple System requested",
         withState({.requested = CoolingProfile::appleSystem,
                    .effective = CoolingProfile::appleSystem,
                    .phase = CoolingControlPhase::appleOwned,
                    .demand = 0.0}),
         "macOS currently owns and manages the fans."},
        {"apple-owned while the request is not yet effective",
         withState({.requested = CoolingProfile::calm,
                    .effective = CoolingProfile::appleSystem,
                    .phase = CoolingControlPhase::appleOwned,
                    .demand = 0.0}),
         "macOS currently owns and manages the fans."},
        {"active with a blocker", withState({.blockers = {unverifiedBlocker}}),
         "Control is active, but verification details are incomplete."},
        {"ownership unknown", withState({.phase = CoolingControlPhase::ownershipUnknown}),
         "Fan ownership cannot currently be verified."},
        {"evaluation only", withState({.phase = CoolingControlPhase::shadowOnly}),
         "Your preference is being evaluated without changing fan speed."},
        {"awaiting registration", withState({.phase = CoolingControlPhase::awaitingHelperRegistration}),
         "Your preference is saved; the control service is not installed."},
        {"awaiting approval", withState({.phase = CoolingControlPhase::awaitingHelperApproval}),
         "Your preference is saved; system approval is still required."},
        {"awaiting authentication", withState({.phase = CoolingControlPhase::awaitingHelperAuthentication}),
         "Your preference is saved while the control service is verified."},
        {"degraded", withState({.phase = CoolingControlPhase::degraded}, degraded),
         "Control is degraded; macOS remains the safe fallback."},
        {"faulted", withState({.phase = CoolingControlPhase::faulted}),
         "A safety fault returned cooling to macOS."},
        {"maintenance", withState({.phase = CoolingControlPhase::maintenance}),
         "Cooling maintenance is in progress."},
    };
    // The row name labels any failure so a broken rule is easy to find.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CoolingPresentation(row.inputs).statusSummary().toStdString(), row.summary);
    }
}

// One expected value per query the screen makes to decide which controls are enabled and which
// cards appear.
struct FlagCase {
    const char* name;
    Inputs inputs;
    bool fanless;
    bool controlsDisabled;
    bool returnToAppleDisabled;
    bool activelyControlled;
    bool offersHelperSetup;
    bool showsAvailability;
    bool coolNowMenuDisabled;
};

// Rows show that having no state disables controls yet still offers helper setup, that an intent
// in flight disables controls and Cool Now but counts as active, and that a disabled helper
// service leaves control active while offering setup.
TEST(CoolingPresentationTest, FlagsDecideWhatIsEnabledAndShown) {
    // Apple System requested and in effect under Apple ownership, with helper provisioning not
    // applicable, as on a monitoring-only machine.
    const StateDescription appleAtRest{.requested = CoolingProfile::appleSystem,
                                       .effective = CoolingProfile::appleSystem,
                                       .phase = CoolingControlPhase::appleOwned,
                                       .helper = HelperProvisioningStatus::notApplicable};
    // In the row with Apple System in force, Return to Apple is disabled because there is nothing
    // to return from; a running Cool Now enables it again and counts as active control.
    const std::vector<FlagCase> cases{
        // name, inputs: fanless, disabled, return disabled, active, setup, availability, Cool Now disabled
        {"no state",
         {.capability = controllable, .helperServiceEnabled = true},
         false,
         true,
         true,
         false,
         true,
         true,
         true},
        {"fanless confirmed without state",
         {.capability = fanlessConfirmed},
         true,
         true,
         true,
         false,
         false,
         false,
         true},
        {"fanless through a blocker",
         withState({.phase = CoolingControlPhase::appleOwned, .blockers = {fanlessBlocker}}), true, true,
         true, false, false, false, true},
        {"verified smart control", withState({}), false, false, false, true, false, false, false},
        {"active phase with a blocker", withState({.blockers = {unverifiedBlocker}}), false, false, false,
         false, false, true, false},
        {"Apple System in force without Cool Now",
         withState({.requested = CoolingProfile::appleSystem, .effective = CoolingProfile::appleSystem}),
         false, false, true, false, false, false, false},
        {"Apple System in force while Cool Now runs",
         withState({.requested = CoolingProfile::appleSystem,
                    .effective = CoolingProfile::appleSystem,
                    .coolNow = coolNowRunning(120, CoolingProfile::appleSystem)}),
         false, false, false, true, false, false, false},
        {"an intent in flight",
         pending(CoolingIntent::selectProfile(CoolingProfile::calm), StateDescription{}), false, true, true,
         true, false, false, true},
        {"monitoring only at rest", withState(appleAtRest, monitoringOnly), false, false, true, false, false,
         true, true},
        {"monitoring only with a request pending",
         withState({.requested = CoolingProfile::calm,
                    .effective = CoolingProfile::appleSystem,
                    .phase = CoolingControlPhase::appleOwned,
                    .helper = HelperProvisioningStatus::notApplicable},
                   monitoringOnly),
         false, false, false, false, false, true, true},
        {"degraded", withState({.phase = CoolingControlPhase::degraded}, degraded), false, false, false,
         false, false, true, true},
        {"control service not registered",
         {.capability = controllable, .controlState = makeState({}), .helperServiceEnabled = false},
         false,
         false,
         false,
         true,
         true,
         true,
         false},
        {"control service registered but not yet authenticated",
         withState({.phase = CoolingControlPhase::awaitingHelperAuthentication,
                    .helper = HelperProvisioningStatus::enabledAwaitingAuthentication}),
         false, false, false, false, true, false, false},
        {"requested not yet effective",
         withState({.requested = CoolingProfile::aggressive, .effective = CoolingProfile::appleSystem}),
         false, false, false, false, false, true, false},
        {"a failure on record", withState({.failure = CoolingControlFailureCode::ownershipLost}), false,
         false, false, true, false, true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Every flag is read from one presentation, so the rows check how the flags combine as
        // well as each flag alone.
        const CoolingPresentation presentation(row.inputs);
        EXPECT_EQ(presentation.isFanless(), row.fanless);
        EXPECT_EQ(presentation.controlsDisabled(), row.controlsDisabled);
        EXPECT_EQ(presentation.returnToAppleDisabled(), row.returnToAppleDisabled);
        EXPECT_EQ(presentation.isActivelyControlled(), row.activelyControlled);
        EXPECT_EQ(presentation.canOfferHelperSetup(), row.offersHelperSetup);
        EXPECT_EQ(presentation.shouldShowAvailability(), row.showsAvailability);
        EXPECT_EQ(presentation.coolNowMenuDisabled(), row.coolNowMenuDisabled);
    }
}

struct TitleCase {
    const char* name;
    Inputs inputs;
    std::string effective;
    std::string requested;
};

// Titles come from the effective and requested profiles; for Custom they use the name of the
// selected custom profile.
TEST(CoolingPresentationTest, TitlesNameTheProfilesAndTheSelectedCustomCurve) {
    const auto desk = customProfile(profileID(1), "Quiet desk");
    const auto render = customProfile(profileID(2), "Render nights");
    // Shares an identifier with the desk profile, to show that the first match in list order
    // supplies the title.
    const auto renamedTwin = customProfile(profileID(1), "Second of the same id");
    // Makes inputs with Custom both requested and in effect, then sets the profile list and the
    // selected identifier.
    const auto customInForce = [&](std::vector<CustomCoolingProfile> profiles, std::optional<UUID> selected) {
        auto inputs = withState({.requested = CoolingProfile::custom, .effective = CoolingProfile::custom});
        inputs.customProfiles = std::move(profiles);
        inputs.selectedCustomProfileID = selected;
        return inputs;
    };
    // Cool Now names the effective title only under verified control; while degraded, the same
    // state shows System Max. A selection that matches no profile, or no selection at all, falls
    // back to the generic Custom title.
    const std::vector<TitleCase> cases{
        {"no state", {.capability = controllable}, "Apple System", "Apple System"},
        {"fanless confirmed without state", {.capability = fanlessConfirmed}, "Fanless Mac", "Apple System"},
        {"Cool Now under verified control",
         withState({.requested = CoolingProfile::balanced,
                    .effective = CoolingProfile::systemMaximum,
                    .coolNow = coolNowRunning()}),
         "Cool Now", "Balanced"},
        {"Cool Now while control is degraded",
         withState({.requested = CoolingProfile::balanced,
                    .effective = CoolingProfile::systemMaximum,
                    .phase = CoolingControlPhase::degraded,
                    .coolNow = coolNowRunning()}),
         "System Max", "Balanced"},
        {"the selected custom curve", customInForce({render, desk}, desk.id()), "\u2068Quiet desk\u2069",
         "\u2068Quiet desk\u2069"},
        {"a selection matching no profile", customInForce({render}, profileID(9)), "Custom", "Custom"},
        {"no selection", customInForce({desk}, std::nullopt), "Custom", "Custom"},
        {"two profiles with one identifier", customInForce({desk, renamedTwin}, desk.id()),
         "\u2068Quiet desk\u2069", "\u2068Quiet desk\u2069"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Effective and requested titles come from the same inputs and are checked together.
        const CoolingPresentation presentation(row.inputs);
        EXPECT_EQ(presentation.effectiveTitle().toStdString(), row.effective);
        EXPECT_EQ(presentation.requestedProfileTitle().toStdString(), row.requested);
    }
}

// The symbol strings are system symbol names, compared as plain text.
struct BadgeCase {
    const char* name;
    Inputs inputs;
    std::string symbol;
    PresentationTint tint;
};

TEST(CoolingPresentationTest, HeaderSymbolAndTint) {
    // With no state the badge shows the orange shield, while a fanless capability alone gives
    // green; only verified smart control shows the fan symbol, and only a fault turns it red.
    const std::vector<BadgeCase> cases{
        {"no state", {.capability = controllable}, "checkmark.shield.fill", PresentationTint::orange},
        {"fanless", {.capability = fanlessConfirmed}, "checkmark.shield.fill", PresentationTint::green},
        {"verified smart control", withState({}), "fan.fill", PresentationTint::blue},
        {"apple-owned", withState({.phase = CoolingControlPhase::appleOwned}), "checkmark.shield.fill",
         PresentationTint::green},
        {"faulted", withState({.phase = CoolingControlPhase::faulted}), "exclamationmark.shield.fill",
         PresentationTint::red},
        {"degraded", withState({.phase = CoolingControlPhase::degraded}), "checkmark.shield.fill",
         PresentationTint::orange},
        {"active with a blocker", withState({.blockers = {unverifiedBlocker}}), "checkmark.shield.fill",
         PresentationTint::orange},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const CoolingPresentation presentation(row.inputs);
        EXPECT_EQ(presentation.statusSymbol().toStdString(), row.symbol);
        EXPECT_EQ(presentation.statusTint(), row.tint);
    }
}

struct AvailabilityCase {
    const char* name;
    Inputs inputs;
    std::string title;
    std::string primaryBlocker;
};

// Each row pairs a card title with the first reason shown for it, to show which condition wins
// when several hold.
TEST(CoolingPresentationTest, AvailabilityCardExplainsWhatLimitsControl) {
    const std::string setup =
        "Enable the local control service once, then approve it when the administrator prompt asks.";
    const std::string stoppedSafely =
        "The requested fan change could not be confirmed, so macOS took control.";
    // A recorded failure combined with a disabled helper service, to show that setup takes
    // precedence over the failure message.
    auto setupWithFailure = withState({.failure = CoolingControlFailureCode::ioFailure});
    setupWithFailure.helperServiceEnabled = false;
    // An empty detail string falls back to the code's own title. When blockers carry text, the
    // first blocker's own detail is shown ahead of later blockers, and a degraded capability
    // supplies its message as the blocker.
    const std::vector<AvailabilityCase> cases{
        {"service off, even with a failure", setupWithFailure, "Fan control needs setup", setup},
        {"service off without state", {.capability = controllable}, "Fan control needs setup", setup},
        {"a failure", withState({.failure = CoolingControlFailureCode::ioFailure}),
         "Fan control stopped safely", stoppedSafely},
        {"monitoring only without state",
         {.capability = monitoringOnly},
         "Control is currently limited",
         "Fan control is unavailable in a virtual machine."},
        {"request waiting on an approval",
         withState({.requested = CoolingProfile::calm,
                    .effective = CoolingProfile::appleSystem,
                    .blockers = {{CoolingControlBlockerCode::helperApprovalRequired, ""}}}),
         "Requested mode is not effective yet",
         "Administrator approval is required for the privileged control service."},
        {"a blocker's own detail first",
         withState({.blockers = {{CoolingControlBlockerCode::maintenanceInProgress, "Calibrating fan 2"},
                                 {CoolingControlBlockerCode::safetyFault, std::nullopt}}}),
         "Control is currently limited", "Calibrating fan 2"},
        {"degraded capability", withState({.phase = CoolingControlPhase::degraded}, degraded),
         "Control is currently limited", "Fan readings disagree with the expected layout."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Title and primary blocker come from the same inputs and are checked together.
        const CoolingPresentation presentation(row.inputs);
        EXPECT_EQ(presentation.availabilityTitle().toStdString(), row.title);
        EXPECT_EQ(presentation.primaryBlocker().toStdString(), row.primaryBlocker);
    }
}

// An empty detail string counts as no detail, so the code's title is shown just as it is for
// nullopt; the order of the blockers is kept.
TEST(CoolingPresentationTest, BlockerDetailsShowTheDetailOrTheCodesTitle) {
    const CoolingPresentation presentation(withState(
        {.blockers = {{CoolingControlBlockerCode::helperNotRegistered, ""},
                      {CoolingControlBlockerCode::staleCapability, "Capability read 40 minutes ago"},
                      {CoolingControlBlockerCode::internalFailure, std::nullopt}}}));
    EXPECT_EQ(
        strings(presentation.blockerDetails()),
        (std::vector<std::string>{"The privileged control service is not registered.",
                                  "Capability read 40 minutes ago", "An internal control error occurred."}));
    // Without a control state there are no blocker details.
    EXPECT_TRUE(CoolingPresentation({.capability = controllable}).blockerDetails().isEmpty());
}

// Failure title and diagnostic code are optional, since rows without a recorded failure expect
// neither.
struct DetailRowsCase {
    const char* name;
    Inputs inputs;
    std::string phase;
    std::string helper;
    std::string capability;
    std::optional<std::string> failureTitle;
    std::optional<std::string> diagnosticCode;
};

TEST(CoolingPresentationTest, DetailRows) {
    // Without a state, phase and helper read Unavailable while the capability reason still comes
    // from the capability. A failure adds its title and a stable code in the form domain.name.
    const std::vector<DetailRowsCase> cases{
        {"no state",
         {.capability = monitoringOnly},
         "Unavailable",
         "Unavailable",
         "Fan control is unavailable in a virtual machine.",
         std::nullopt,
         std::nullopt},
        {"verified control", withState({}), "Active", "Authenticated",
         "Supported fan-control configuration mac16-5.fan-pair", std::nullopt, std::nullopt},
        {"fanless",
         withState(
             {.phase = CoolingControlPhase::appleOwned, .helper = HelperProvisioningStatus::notApplicable},
             fanlessConfirmed),
         "Apple-owned", "Not applicable", "Detected fanless configuration mac14-2.fanless", std::nullopt,
         std::nullopt},
        {"an input-output failure",
         withState({.phase = CoolingControlPhase::faulted,
                    .helper = HelperProvisioningStatus::faulted,
                    .failure = CoolingControlFailureCode::ioFailure}),
         "Safety fault", "Faulted", "Supported fan-control configuration mac16-5.fan-pair",
         "Communication with the fan controller failed.", "fan_control.io_failure"},
        {"restoration not confirmed",
         withState({.phase = CoolingControlPhase::awaitingHelperApproval,
                    .helper = HelperProvisioningStatus::requiresApproval,
                    .failure = CoolingControlFailureCode::restorationNotConfirmed},
                   degraded),
         "Awaiting system approval", "Approval required", "Fan readings disagree with the expected layout.",
         "The control service could not confirm that macOS regained fan control.",
         "fan_control.restoration_not_confirmed"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const CoolingPresentation presentation(row.inputs);
        EXPECT_EQ(presentation.phaseTitle().toStdString(), row.phase);
        EXPECT_EQ(presentation.helperTitle().toStdString(), row.helper);
        EXPECT_EQ(presentation.capabilityReason().toStdString(), row.capability);
        const auto failureTitle = presentation.controlFailureTitle();
        // Turns the optional QString into an optional std::string so that nullopt and a value
        // compare directly with the row.
        EXPECT_EQ(failureTitle ? std::optional(failureTitle->toStdString()) : std::nullopt, row.failureTitle);
        const auto code = presentation.controlFailureDiagnosticCode();
        EXPECT_EQ(code ? std::optional(code->toStdString()) : std::nullopt, row.diagnosticCode);
    }
}

// Whole minutes print as N min and anything else as Xm Ys: 299 s is 4m 59s, and 65535 s, the
// uint16 maximum, is 1092 × 60 + 15.
TEST(CoolingPresentationTest, RemainingCoolNowTimeInMinutesAndSeconds) {
    const std::vector<std::pair<std::uint16_t, std::string>> cases{
        {0, "0 min"}, {59, "0m 59s"}, {60, "1 min"}, {299, "4m 59s"}, {1800, "30 min"}, {65535, "1092m 15s"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(CoolingPresentation::duration(seconds).toStdString(), text) << seconds << " s";
    }
    std::vector<std::string> menu;
    // The menu titles follow the order of allCoolNowDurations.
    for (const auto duration : allCoolNowDurations) {
        menu.push_back(CoolingPresentation::durationTitle(duration).toStdString());
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"5 minutes", "10 minutes", "15 minutes", "30 minutes"}));
}

TEST(CoolingPresentationTest, RunningCoolNowAndRequestLines) {
    // Cool Now has 299 s left and resumes Balanced, so the effective System Maximum differs from
    // the requested Calm.
    const CoolingPresentation running(withState({.requested = CoolingProfile::calm,
                                                 .effective = CoolingProfile::systemMaximum,
                                                 .reasonCodes = {"cool_now", "comfort_force_bypass"},
                                                 .coolNow = coolNowRunning(299, CoolingProfile::balanced)}));
    // The remaining-time line joins the formatted duration and the profile that will follow.
    EXPECT_EQ(running.coolNowRemainingText()->toStdString(), "4m 59s remaining · then Balanced");
    EXPECT_TRUE(running.requestDiffersFromEffective());
    EXPECT_EQ(running.requestedLabelText().toStdString(), "Requested: Calm");
    // Reason codes are shown raw and joined with a middle dot.
    EXPECT_EQ(running.reasonCodesLine().toStdString(), "cool_now · comfort_force_bypass");

    // No state means no Cool Now line, no mismatch between requested and effective, and an empty
    // reason line.
    const CoolingPresentation idle({.capability = controllable});
    EXPECT_FALSE(idle.coolNowRemainingText());
    EXPECT_FALSE(idle.requestDiffersFromEffective());
    EXPECT_EQ(idle.reasonCodesLine().toStdString(), "");
}

// The snapshot constructor takes the capability, custom profiles and selection from the snapshot;
// the state, pending intent and helper flag are passed separately.
TEST(CoolingPresentationTest, ReadsItsInputsFromTheSnapshot) {
    const auto desk = customProfile(profileID(4), "Quiet desk");
    const auto snapshot = makeSnapshot(
        {.capability = fanlessConfirmed, .customProfiles = {desk}, .selectedCustomProfileID = desk.id()});
    // The last argument becomes helperServiceEnabled, which the final check reads back through
    // inputs().
    const CoolingPresentation presentation(snapshot, makeState({.requested = CoolingProfile::custom}),
                                           std::nullopt, false);
    EXPECT_TRUE(presentation.isFanless());
    // The custom title is resolved from the snapshot's profiles and selection even though the
    // state gives only the Custom profile.
    EXPECT_EQ(presentation.requestedProfileTitle().toStdString(), "\u2068Quiet desk\u2069");
    EXPECT_FALSE(presentation.inputs().helperServiceEnabled);
}

} // namespace
} // namespace orvella::cooling_presentation_tests
