// Renders the cooling screen in the states a user meets: before the first control state, a profile in
// force, Cool Now running, a fanless Mac, a failed action with the setup card, and the details open.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <functional>

namespace orvella::screenshots {
namespace {

using namespace cooling_testing;

// Inputs for a Mac whose fan-control helper is registered and enabled, so only the snapshot and
// the control state differ between the states that use it.
CoolingScreenInputs registered(DashboardSnapshot snapshot, std::optional<CoolingControlState> state) {
    return CoolingScreenInputs{.snapshot = std::move(snapshot),
                               .controlState = std::move(state),
                               .helperServiceStatus = QStringLiteral("Enabled"),
                               .helperServiceEnabled = true,
                               .helperServiceActionTitle = QStringLiteral("Check Fan Control")};
}

// A balanced state with demand 0.42 whose reasons include heat debt and a comfort minimum hold,
// used for a profile in force.
CoolingControlState balancedInForce() {
    return makeState(
        {.demand = 0.42, .reasonCodes = {"temperature_profile", "heat_debt", "comfort_minimum_hold"}});
}

} // namespace

// Builds each state's inputs on demand and saves the screen at every window size, applying the
// state's prepare step; returns false if any image failed.
bool renderCooling(const QString& folder) {
    // inputs and prepare are functions, so a new screen can be made for each window size from the
    // same description.
    struct State {
        const char* name;
        std::function<CoolingScreenInputs()> inputs;
        std::function<void(CoolingScreen&)> prepare;
    };
    const auto nothing = [](CoolingScreen&) {};
    const State states[] = {
        {"cooling-no-state",
         [] {
             // No controlState is set, so the screen shows itself before any control state has
             // arrived, with the helper not registered.
             return CoolingScreenInputs{.snapshot = makeSnapshot(typicalMachine()),
                                        .helperServiceStatus = QStringLiteral("Not registered"),
                                        .helperServiceActionTitle = QStringLiteral("Enable Fan Control")};
         },
         nothing},
        {"cooling-balanced", [] { return registered(makeSnapshot(typicalMachine()), balancedInForce()); },
         nothing},
        {"cooling-cool-now",
         [] {
             // Cool Now running on top of the balanced profile at full demand.
             return registered(
                 makeSnapshot(typicalMachine()),
                 makeState({.demand = 1,
                            .reasonCodes = {"cool_now", "cool_now_floor", "comfort_force_bypass"},
                            .coolNow = coolNowRunning(299, CoolingProfile::balanced)}));
         },
         nothing},
        {"cooling-fanless",
         [] {
             SnapshotDescription fanless = typicalMachine();
             // A confirmed fanless capability and no fans; the state leaves control to the system
             // with a certified-fanless blocker and no helper needed.
             fanless.capability = CoolingCapability::fanlessConfirmed("mac14-2.fanless");
             fanless.fans = {};
             return registered(makeSnapshot(fanless),
                               makeState({.requested = CoolingProfile::appleSystem,
                                          .effective = CoolingProfile::appleSystem,
                                          .phase = CoolingControlPhase::appleOwned,
                                          .helper = HelperProvisioningStatus::notApplicable,
                                          .blockers = {CoolingControlBlocker(
                                              CoolingControlBlockerCode::certifiedFanless, std::nullopt)}}));
         },
         nothing},
        {"cooling-error-setup",
         [] {
             // Built without registered() because the helper here is not registered: Calm was
             // requested, the system still controls the fans, and the action error and setup card
             // say why.
             return CoolingScreenInputs{
                 .snapshot = makeSnapshot(typicalMachine()),
                 .controlState =
                     makeState({.requested = CoolingProfile::calm,
                                .effective = CoolingProfile::appleSystem,
                                .phase = CoolingControlPhase::awaitingHelperRegistration,
                                .helper = HelperProvisioningStatus::notRegistered,
                                .reasonCodes = {"apple_system_control"},
                                .blockers = {CoolingControlBlocker(
                                    CoolingControlBlockerCode::helperNotRegistered, std::nullopt)}}),
                 .actionError =
                     QStringLiteral("The fan-control service is not registered, so Calm could not be "
                                    "applied. macOS keeps control of the fans."),
                 .helperServiceStatus = QStringLiteral("Not registered"),
                 .helperServiceActionTitle = QStringLiteral("Enable Fan Control")};
         },
         nothing},
        {"cooling-details",
         [] {
             // A faulted aggressive request with a safety-fault blocker and a tachometer failure,
             // whose details stay closed until prepare opens them.
             return registered(
                 makeSnapshot(typicalMachine()),
                 makeState({.requested = CoolingProfile::aggressive,
                            .effective = CoolingProfile::appleSystem,
                            .phase = CoolingControlPhase::faulted,
                            .demand = 0.66,
                            .reasonCodes = {"forecast_risk", "os_thermal_pressure_restore"},
                            .blockers = {CoolingControlBlocker(CoolingControlBlockerCode::safetyFault,
                                                               "Fan 2 did not reach its target within 8 s.")},
                            .failure = CoolingControlFailureCode::tachometerResponseNotObserved}));
         },
         [](CoolingScreen& screen) {
             // Both disclosures are opened so that the failure text and the decision reasons
             // appear in the image.
             screen.details()->setExpanded(true);
             screen.decisionDisclosure()->disclosure()->setExpanded(true);
         }},
    };
    bool ok = true;
    for (const State& state : states) {
        // ok is the right operand, so a failed state does not stop the remaining states from
        // rendering.
        ok = saveAtWindowSizes<CoolingScreen>(
                 folder, QLatin1String(state.name),
                 [&state] {
                     // Each screen is built from a fresh call to the state's inputs.
                     return std::make_unique<CoolingScreen>(state.inputs(), CoolingScreen::Actions{});
                 },
                 state.prepare) &&
             ok;
    }
    return ok;
}

} // namespace orvella::screenshots
