// The cooling screen's rules: each value is tested in a fixed order, the first test that holds deciding.
#include <AppFeatures/Cooling/CoolingPresentation.hpp>
#include <AppFeatures/Cooling/CoolingTextTableInternals.hpp>
#include <AppFeatures/Presentation/DisplayedName.hpp>
#include <AppFeatures/Presentation/PresentationFormatters.hpp>
#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvella {

namespace {

using cooling_text::followsCases;
using cooling_text::textOf;
using cooling_text::TextTable;
using cooling_text::translated;

// statusSummary falls back to this sentence for the state's phase only after every earlier case in
// it has failed.
constexpr TextTable<CoolingControlPhase, 10> phaseStatusTexts{{
    {CoolingControlPhase::appleOwned,
     QT_TRANSLATE_NOOP("CoolingPresentation", "macOS currently owns and manages the fans.")},
    {CoolingControlPhase::ownershipUnknown,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Fan ownership cannot currently be verified.")},
    {CoolingControlPhase::shadowOnly,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "Your preference is being evaluated without changing fan speed.")},
    {CoolingControlPhase::awaitingHelperRegistration,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "Your preference is saved; the control service is not installed.")},
    {CoolingControlPhase::awaitingHelperApproval,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "Your preference is saved; system approval is still required.")},
    {CoolingControlPhase::awaitingHelperAuthentication,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "Your preference is saved while the control service is verified.")},
    {CoolingControlPhase::active,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Control is active, but verification details are incomplete.")},
    {CoolingControlPhase::degraded,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Control is degraded; macOS remains the safe fallback.")},
    {CoolingControlPhase::faulted,
     QT_TRANSLATE_NOOP("CoolingPresentation", "A safety fault returned cooling to macOS.")},
    {CoolingControlPhase::maintenance,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Cooling maintenance is in progress.")},
}};
// The build fails when followsCases rejects this table for allCoolingControlPhases. The same check
// guards each table below against its own list of cases.
static_assert(followsCases(phaseStatusTexts, allCoolingControlPhases));

// These are the short phase names returned by phaseTitle when a control state is present.
constexpr TextTable<CoolingControlPhase, 10> phaseTitles{{
    {CoolingControlPhase::appleOwned, QT_TRANSLATE_NOOP("CoolingPresentation", "Apple-owned")},
    {CoolingControlPhase::ownershipUnknown, QT_TRANSLATE_NOOP("CoolingPresentation", "Ownership unknown")},
    {CoolingControlPhase::shadowOnly, QT_TRANSLATE_NOOP("CoolingPresentation", "Evaluation only")},
    {CoolingControlPhase::awaitingHelperRegistration,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Awaiting service registration")},
    {CoolingControlPhase::awaitingHelperApproval,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Awaiting system approval")},
    {CoolingControlPhase::awaitingHelperAuthentication,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Verifying control service")},
    {CoolingControlPhase::active, QT_TRANSLATE_NOOP("CoolingPresentation", "Active")},
    {CoolingControlPhase::degraded, QT_TRANSLATE_NOOP("CoolingPresentation", "Degraded")},
    {CoolingControlPhase::faulted, QT_TRANSLATE_NOOP("CoolingPresentation", "Safety fault")},
    {CoolingControlPhase::maintenance, QT_TRANSLATE_NOOP("CoolingPresentation", "Maintenance")},
}};
static_assert(followsCases(phaseTitles, allCoolingControlPhases));

// helperTitle uses these names for the state's helper provisioning status.
constexpr TextTable<HelperProvisioningStatus, 9> helperTitles{{
    {HelperProvisioningStatus::notApplicable, QT_TRANSLATE_NOOP("CoolingPresentation", "Not applicable")},
    {HelperProvisioningStatus::notAvailableInBuild, QT_TRANSLATE_NOOP("CoolingPresentation", "Not included")},
    {HelperProvisioningStatus::notRegistered, QT_TRANSLATE_NOOP("CoolingPresentation", "Not registered")},
    {HelperProvisioningStatus::requiresApproval,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Approval required")},
    {HelperProvisioningStatus::approvalRevoked, QT_TRANSLATE_NOOP("CoolingPresentation", "Approval revoked")},
    {HelperProvisioningStatus::enabledAwaitingAuthentication,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Awaiting authentication")},
    {HelperProvisioningStatus::authenticated, QT_TRANSLATE_NOOP("CoolingPresentation", "Authenticated")},
    {HelperProvisioningStatus::notFound, QT_TRANSLATE_NOOP("CoolingPresentation", "Not found")},
    {HelperProvisioningStatus::faulted, QT_TRANSLATE_NOOP("CoolingPresentation", "Faulted")},
}};
static_assert(followsCases(helperTitles, allHelperProvisioningStatuses));

// controlFailureTitle uses these sentences for the state's last control failure. The diagnostic
// code for the same failure comes from rawValue instead and is not translated.
constexpr TextTable<CoolingControlFailureCode, 9> failureTitles{{
    {CoolingControlFailureCode::manualModeNotConfirmed,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The control service could not confirm manual fan mode.")},
    {CoolingControlFailureCode::targetReadbackMismatch,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The fan controller did not confirm the requested setting.")},
    {CoolingControlFailureCode::tachometerResponseNotObserved,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The expected fan-speed response was not observed.")},
    {CoolingControlFailureCode::ioFailure,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Communication with the fan controller failed.")},
    {CoolingControlFailureCode::unknown,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The control attempt failed for an unclassified reason.")},
    {CoolingControlFailureCode::hardwareProfileMismatch,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "The fan controller does not match the expected hardware profile.")},
    {CoolingControlFailureCode::ownershipStateContradictory,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "The fan controller reported a contradictory ownership state.")},
    {CoolingControlFailureCode::ownershipLost,
     QT_TRANSLATE_NOOP("CoolingPresentation", "macOS reclaimed fan control during the cooling request.")},
    {CoolingControlFailureCode::restorationNotConfirmed,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "The control service could not confirm that macOS regained fan control.")},
}};
static_assert(followsCases(failureTitles, allCoolingControlFailureCodes));

// blockerDetails falls back to these sentences through blockerTitle when a blocker carries no
// detail text of its own.
constexpr TextTable<CoolingControlBlockerCode, 16> blockerTitles{{
    {CoolingControlBlockerCode::noCertifiedCell,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "This Mac and macOS version are not supported for fan control yet.")},
    {CoolingControlBlockerCode::certifiedFanless,
     QT_TRANSLATE_NOOP("CoolingPresentation", "This Mac has no fan channels.")},
    {CoolingControlBlockerCode::previewOS,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Fan control is disabled on preview versions of macOS.")},
    {CoolingControlBlockerCode::virtualMachine,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Fan control is unavailable in a virtual machine.")},
    {CoolingControlBlockerCode::ambiguousFanTopology,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The fan layout cannot be verified safely.")},
    {CoolingControlBlockerCode::staleCapability,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Hardware capability data is stale.")},
    {CoolingControlBlockerCode::helperNotAvailableInBuild,
     QT_TRANSLATE_NOOP("CoolingPresentation", "This build does not include the privileged control service.")},
    {CoolingControlBlockerCode::helperNotRegistered,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The privileged control service is not registered.")},
    {CoolingControlBlockerCode::helperApprovalRequired,
     QT_TRANSLATE_NOOP("CoolingPresentation",
                       "Administrator approval is required for the privileged control service.")},
    {CoolingControlBlockerCode::helperApprovalRevoked,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Approval for the privileged control service was revoked.")},
    {CoolingControlBlockerCode::helperNotAuthenticated,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The privileged control service has not been authenticated.")},
    {CoolingControlBlockerCode::helperNotFound,
     QT_TRANSLATE_NOOP("CoolingPresentation", "The privileged control service is missing from the app.")},
    {CoolingControlBlockerCode::ownershipUnverified,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Fan ownership could not be verified.")},
    {CoolingControlBlockerCode::maintenanceInProgress,
     QT_TRANSLATE_NOOP("CoolingPresentation", "Cooling maintenance is in progress.")},
    {CoolingControlBlockerCode::safetyFault,
     QT_TRANSLATE_NOOP("CoolingPresentation", "A safety check prevented active control.")},
    {CoolingControlBlockerCode::internalFailure,
     QT_TRANSLATE_NOOP("CoolingPresentation", "An internal control error occurred.")},
}};
static_assert(followsCases(blockerTitles, allCoolingControlBlockerCodes));

// durationTitle returns these fixed menu labels. They do not go through duration(), which formats
// a remaining time in seconds.
constexpr TextTable<CoolNowDuration, 4> durationTitles{{
    {CoolNowDuration::fiveMinutes, QT_TRANSLATE_NOOP("CoolingPresentation", "5 minutes")},
    {CoolNowDuration::tenMinutes, QT_TRANSLATE_NOOP("CoolingPresentation", "10 minutes")},
    {CoolNowDuration::fifteenMinutes, QT_TRANSLATE_NOOP("CoolingPresentation", "15 minutes")},
    {CoolNowDuration::thirtyMinutes, QT_TRANSLATE_NOOP("CoolingPresentation", "30 minutes")},
}};
static_assert(followsCases(durationTitles, allCoolNowDurations));

QString fromUtf8(const std::string& text) {
    // Passing the size reads exactly the string's bytes, so no terminator is needed and embedded
    // zero bytes are kept.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CoolingPresentation::CoolingPresentation(Inputs inputs) : inputs_(std::move(inputs)) {}

// The capability, the custom profiles and the selected profile are taken from the snapshot. The
// control state, the pending intent and the service flag come from the caller.
CoolingPresentation::CoolingPresentation(const DashboardSnapshot& snapshot,
                                         std::optional<CoolingControlState> controlState,
                                         std::optional<CoolingIntent> pendingIntent,
                                         bool helperServiceEnabled)
    : inputs_{.capability = snapshot.capability().cooling,
              .customProfiles = snapshot.customCoolingProfiles(),
              .selectedCustomProfileID = snapshot.selectedCustomProfileID(),
              .controlState = std::move(controlState),
              .pendingIntent = std::move(pendingIntent),
              .helperServiceEnabled = helperServiceEnabled} {}

bool CoolingPresentation::capabilityIsControllable() const {
    // Only the Controllable case counts. MonitoringOnly, FanlessConfirmed and Degraded
    // capabilities all return false.
    return std::holds_alternative<CoolingCapability::Controllable>(inputs_.capability.value);
}

bool CoolingPresentation::isFanless() const {
    // Either source is enough: a FanlessConfirmed capability, or a certifiedFanless blocker
    // reported in the control state even when the capability says otherwise.
    if (std::holds_alternative<CoolingCapability::FanlessConfirmed>(inputs_.capability.value)) {
        return true;
    }
    const auto& state = inputs_.controlState;
    return state && std::ranges::any_of(state->blockers(), [](const CoolingControlBlocker& blocker) {
               return blocker.code() == CoolingControlBlockerCode::certifiedFanless;
           });
}

bool CoolingPresentation::controlsDisabled() const {
    // Controls stay locked while an intent is pending, before any control state has arrived, and
    // on fanless hardware.
    return inputs_.pendingIntent || !inputs_.controlState || isFanless();
}

bool CoolingPresentation::returnToAppleDisabled() const {
    if (controlsDisabled()) {
        return true;
    }
    // controlsDisabled is true whenever the state is absent, so this dereference only runs with a
    // state present. Returning to Apple is also disabled when requested and effective are both
    // appleSystem and no Cool Now is running.
    const auto& state = *inputs_.controlState;
    return state.requestedProfile() == CoolingProfile::appleSystem &&
           state.effectiveProfile() == CoolingProfile::appleSystem && !state.coolNow();
}

bool CoolingPresentation::isActivelyControlled() const {
    const auto& state = inputs_.controlState;
    if (!capabilityIsControllable() || !state) {
        return false;
    }
    // A Cool Now running while the effective profile is appleSystem still counts as active
    // control. Only Apple System without a Cool Now is treated as at rest.
    const bool appleSystemAtRest =
        state->effectiveProfile() == CoolingProfile::appleSystem && !state->coolNow();
    // Every condition must hold at once: a Controllable capability, the active phase, an
    // authenticated helper, not at rest on Apple System, and an empty blocker list.
    return state->phase() == CoolingControlPhase::active &&
           state->helperStatus() == HelperProvisioningStatus::authenticated && !appleSystemAtRest &&
           state->blockers().empty();
}

bool CoolingPresentation::canOfferHelperSetup() const {
    if (!capabilityIsControllable()) {
        return false;
    }
    const auto& state = inputs_.controlState;
    // Setup is offered on controllable hardware when the service is off, when no state exists yet,
    // or when the helper is anything other than authenticated.
    return !inputs_.helperServiceEnabled || !state ||
           state->helperStatus() != HelperProvisioningStatus::authenticated;
}

bool CoolingPresentation::shouldShowAvailability() const {
    if (isFanless()) {
        return false;
    }
    // The order matters: fanless hides the panel even with blockers, and a disabled service shows
    // it before the state is consulted. A controllable Mac whose state matches, with no failure
    // and no blockers, keeps it hidden.
    if (capabilityIsControllable() && !inputs_.helperServiceEnabled) {
        return true;
    }
    const auto& state = inputs_.controlState;
    if (!state || state->requestedProfile() != state->effectiveProfile() || state->lastControlFailure()) {
        return true;
    }
    return !blockerDetails().isEmpty() ||
           std::holds_alternative<CoolingCapability::MonitoringOnly>(inputs_.capability.value) ||
           std::holds_alternative<CoolingCapability::Degraded>(inputs_.capability.value);
}

QStringList CoolingPresentation::blockerDetails() const {
    QStringList details;
    if (!inputs_.controlState) {
        return details;
    }
    for (const auto& blocker : inputs_.controlState->blockers()) {
        const auto& detail = blocker.detail();
        // Each blocker gives one line, in the state's order. Its own detail is used when present
        // and non-empty; otherwise its table title is used, so an empty detail string never shows
        // as a blank line.
        details.append(detail && !detail->empty() ? fromUtf8(*detail) : blockerTitle(blocker.code()));
    }
    return details;
}

std::optional<QString> CoolingPresentation::customProfileTitle() const {
    if (!inputs_.selectedCustomProfileID) {
        return std::nullopt;
    }
    // The first match: stored lists should hold each identifier once, but a repeated one shows the first.
    const auto found = std::ranges::find_if(inputs_.customProfiles, [&](const CustomCoolingProfile& profile) {
        return profile.id() == *inputs_.selectedCustomProfileID;
    });
    // When there is no selection, or the selected identifier matches no stored profile,
    // profileTitle falls back to the generic profile name.
    if (found == inputs_.customProfiles.end()) {
        return std::nullopt;
    }
    return displayedName(found->name());
}

QString CoolingPresentation::profileTitle(CoolingProfile profile) const {
    if (profile == CoolingProfile::custom) {
        if (auto name = customProfileTitle()) {
            return *std::move(name);
        }
    }
    // This is reached for every non-custom profile, and for custom when customProfileTitle found
    // nothing.
    return PresentationFormatters::coolingProfile(profile);
}

QString CoolingPresentation::effectiveTitle() const {
    if (isFanless()) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Fanless Mac"));
    }
    const auto& state = inputs_.controlState;
    // isActivelyControlled is false without a state, so state-> is only reached with one. Fanless
    // wins first, even when a Cool Now is recorded.
    if (isActivelyControlled() && state->coolNow()) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Cool Now"));
    }
    // Without a state, the title is that of appleSystem.
    return profileTitle(state ? state->effectiveProfile() : CoolingProfile::appleSystem);
}

QString CoolingPresentation::requestedProfileTitle() const {
    const auto& state = inputs_.controlState;
    return profileTitle(state ? state->requestedProfile() : CoolingProfile::appleSystem);
}

QString CoolingPresentation::statusSummary() const {
    // A pending intent overrides everything else, so the summary describes the request in flight
    // rather than the last reported state.
    if (inputs_.pendingIntent) {
        return pendingStatusSummary(*inputs_.pendingIntent);
    }
    const auto& state = inputs_.controlState;
    if (!state) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation",
                                            "macOS owns cooling. Live control status is not available yet."));
    }
    const auto demand = state->evaluatedDemand();
    if (isActivelyControlled()) {
        // With no evaluated demand, the summary stays generic instead of printing the placeholder
        // percentage.
        if (!demand) {
            return translated(
                QT_TRANSLATE_NOOP("CoolingPresentation", "Smart control is active and verified."));
        }
        // The demand is shown as a whole percentage, halves to even, so 0.42 gives "42%".
        return translated(
                   QT_TRANSLATE_NOOP("CoolingPresentation", "Smart control is active · %1 cooling demand"))
            .arg(PresentationFormatters::percentage(demand));
    }
    if (isFanless()) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation",
                                            "Monitoring is active; this hardware has no fan channels."));
    }
    // Example: phase appleOwned, requested and effective both balanced, and a demand of exactly
    // 0.0 give the "ready" sentence. A demand of 0.1, or no demand, falls through to the
    // appleOwned phase sentence.
    if (state->phase() == CoolingControlPhase::appleOwned &&
        state->requestedProfile() != CoolingProfile::appleSystem &&
        state->requestedProfile() == state->effectiveProfile() && demand && *demand == 0.0) {
        return translated(
            QT_TRANSLATE_NOOP("CoolingPresentation",
                              "Smart mode is ready. macOS manages the fans until extra cooling is needed."));
    }
    return textOf(phaseStatusTexts, state->phase());
}

// Every alternative of the intent has its own branch. SelectProfile uses the generic profile name,
// while SaveCustomProfile shows the name of the profile being saved.
QString CoolingPresentation::pendingStatusSummary(const CoolingIntent& intent) {
    return std::visit(
        [](const auto& command) -> QString {
            using Command = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<Command, CoolingIntent::SelectProfile>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Applying %1…"))
                    .arg(PresentationFormatters::coolingProfile(command.profile));
            } else if constexpr (std::is_same_v<Command, CoolingIntent::SaveCustomProfile>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Saving and applying %1…"))
                    .arg(displayedName(command.profile.name()));
            } else if constexpr (std::is_same_v<Command, CoolingIntent::SelectCustomProfile>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Applying custom profile…"));
            } else if constexpr (std::is_same_v<Command, CoolingIntent::DeleteCustomProfile>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Deleting custom profile…"));
            } else if constexpr (std::is_same_v<Command, CoolingIntent::BeginCoolNow>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation",
                                                    "Starting Cool Now and verifying fan response…"));
            } else if constexpr (std::is_same_v<Command, CoolingIntent::StopCoolNow>) {
                return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Stopping Cool Now…"));
            } else {
                // The build fails if the intent gains an alternative that none of the branches
                // above handle, instead of that alternative silently sharing the "Returning…"
                // text.
                static_assert(std::is_same_v<Command, CoolingIntent::ReturnToAppleSystem> ||
                              std::is_same_v<Command, CoolingIntent::StopMonitoringAndRestore>);
                return translated(
                    QT_TRANSLATE_NOOP("CoolingPresentation", "Returning fan control to macOS…"));
            }
        },
        intent.value);
}

QString CoolingPresentation::statusSymbol() const {
    // Fanless takes the same checkmark shield as every other non-active case that is not faulted.
    if (isFanless()) {
        return QStringLiteral("checkmark.shield.fill");
    }
    if (isActivelyControlled()) {
        return QStringLiteral("fan.fill");
    }
    const auto& state = inputs_.controlState;
    // A fault is checked only after active control, which requires the active phase, so these two
    // cases never overlap.
    if (state && state->phase() == CoolingControlPhase::faulted) {
        return QStringLiteral("exclamationmark.shield.fill");
    }
    return QStringLiteral("checkmark.shield.fill");
}

PresentationTint CoolingPresentation::statusTint() const {
    // Fanless is checked first, so it stays green whatever phase the state reports. A missing
    // state is orange rather than green.
    if (isFanless()) {
        return PresentationTint::green;
    }
    const auto& state = inputs_.controlState;
    if (!state) {
        return PresentationTint::orange;
    }
    // appleOwned is checked before active control. Because active control requires the active
    // phase, the order does not change the result for any state.
    if (state->phase() == CoolingControlPhase::appleOwned) {
        return PresentationTint::green;
    }
    if (isActivelyControlled()) {
        return PresentationTint::blue;
    }
    if (state->phase() == CoolingControlPhase::faulted) {
        return PresentationTint::red;
    }
    return PresentationTint::orange;
}

QString CoolingPresentation::availabilityTitle() const {
    const auto& state = inputs_.controlState;
    // canOfferHelperSetup together with a disabled service reduces to a controllable capability
    // with the service off. This mirrors the first case of primaryBlocker.
    if (canOfferHelperSetup() && !inputs_.helperServiceEnabled) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Fan control needs setup"));
    }
    // The cases follow primaryBlocker's order: setup, then the last failure, then a mismatch
    // between requested and effective. "Limited" is the fallback.
    if (state && state->lastControlFailure()) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Fan control stopped safely"));
    }
    if (state && state->requestedProfile() != state->effectiveProfile()) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Requested mode is not effective yet"));
    }
    return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Control is currently limited"));
}

QString CoolingPresentation::primaryBlocker() const {
    if (capabilityIsControllable() && !inputs_.helperServiceEnabled) {
        return translated(QT_TRANSLATE_NOOP(
            "CoolingPresentation",
            "Enable the local control service once, then approve it when the administrator prompt asks."));
    }
    const auto& state = inputs_.controlState;
    if (state && state->lastControlFailure()) {
        return translated(
            QT_TRANSLATE_NOOP("CoolingPresentation",
                              "The requested fan change could not be confirmed, so macOS took control."));
    }
    // When nothing else applies, the first blocker's line is used, and failing that, the
    // capability's own reason.
    if (const auto details = blockerDetails(); !details.isEmpty()) {
        return details.front();
    }
    return capabilityReason();
}

QString CoolingPresentation::capabilityReason() const {
    // FanlessConfirmed and Controllable insert the configuration's cell identifier. Degraded shows
    // its stored reason text as is, without translation.
    return std::visit(
        [](const auto& capability) -> QString {
            using Case = std::decay_t<decltype(capability)>;
            if constexpr (std::is_same_v<Case, CoolingCapability::MonitoringOnly>) {
                return PresentationFormatters::monitoringOnlyReason(capability.reason);
            } else if constexpr (std::is_same_v<Case, CoolingCapability::FanlessConfirmed>) {
                return translated(
                           QT_TRANSLATE_NOOP("CoolingPresentation", "Detected fanless configuration %1"))
                    .arg(fromUtf8(capability.cellID));
            } else if constexpr (std::is_same_v<Case, CoolingCapability::Controllable>) {
                return translated(
                           QT_TRANSLATE_NOOP("CoolingPresentation", "Supported fan-control configuration %1"))
                    .arg(fromUtf8(capability.cellID));
            } else {
                // This makes the build fail if the capability gains a case that is not handled
                // above.
                static_assert(std::is_same_v<Case, CoolingCapability::Degraded>);
                return fromUtf8(capability.reason);
            }
        },
        inputs_.capability.value);
}

std::optional<QString> CoolingPresentation::controlFailureTitle() const {
    const auto& state = inputs_.controlState;
    if (!state || !state->lastControlFailure()) {
        return std::nullopt;
    }
    return textOf(failureTitles, *state->lastControlFailure());
}

std::optional<QString> CoolingPresentation::controlFailureDiagnosticCode() const {
    const auto& state = inputs_.controlState;
    if (!state || !state->lastControlFailure()) {
        return std::nullopt;
    }
    // The code is "fan_control." followed by rawValue's text, read as Latin-1 and never
    // translated, so it stays the same in every language.
    const auto raw = rawValue(*state->lastControlFailure());
    return QStringLiteral("fan_control.") +
           QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString CoolingPresentation::phaseTitle() const {
    const auto& state = inputs_.controlState;
    // Without a state, both phaseTitle and helperTitle say "Unavailable" rather than guessing a
    // phase or status.
    if (!state) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Unavailable"));
    }
    return textOf(phaseTitles, state->phase());
}

QString CoolingPresentation::helperTitle() const {
    const auto& state = inputs_.controlState;
    if (!state) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Unavailable"));
    }
    return textOf(helperTitles, state->helperStatus());
}

bool CoolingPresentation::requestDiffersFromEffective() const {
    const auto& state = inputs_.controlState;
    return state && state->requestedProfile() != state->effectiveProfile();
}

bool CoolingPresentation::coolNowMenuDisabled() const {
    // The Cool Now menu is locked in every case where controlsDisabled is true, and also whenever
    // the capability is not Controllable.
    return !capabilityIsControllable() || controlsDisabled();
}

std::optional<QString> CoolingPresentation::coolNowRemainingText() const {
    const auto& state = inputs_.controlState;
    if (!state || !state->coolNow()) {
        return std::nullopt;
    }
    const auto& coolNow = *state->coolNow();
    // The return profile is shown with the generic profile name rather than profileTitle, so a
    // custom return profile does not show the selected profile's own name.
    return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "%1 remaining · then %2"))
        .arg(duration(coolNow.remainingSeconds()),
             PresentationFormatters::coolingProfile(coolNow.returnProfile()));
}

QString CoolingPresentation::requestedLabelText() const {
    return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "Requested: %1")).arg(requestedProfileTitle());
}

QString CoolingPresentation::reasonCodesLine() const {
    QStringList codes;
    if (inputs_.controlState) {
        // The reason codes are shown raw and untranslated, in the state's order, joined with a
        // middle dot. There is no state or no codes, the result is an empty string.
        for (const auto& code : inputs_.controlState->reasonCodes()) {
            codes.append(fromUtf8(code));
        }
    }
    return codes.join(QStringLiteral(" \u00B7 "));
}

QString CoolingPresentation::blockerTitle(CoolingControlBlockerCode code) {
    return textOf(blockerTitles, code);
}

QString CoolingPresentation::durationTitle(CoolNowDuration duration) {
    return textOf(durationTitles, duration);
}

QString CoolingPresentation::duration(std::uint16_t seconds) {
    // Examples: 125 s gives "2m 5s", 300 s gives "5 min", 45 s gives "0m 45s" and 0 gives "0 min".
    // The 16-bit input stops at 65535, which gives "1092m 15s".
    const unsigned minutes = seconds / 60U;
    const unsigned rest = seconds % 60U;
    if (rest != 0) {
        return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "%1m %2s"))
            .arg(QString::number(minutes), QString::number(rest));
    }
    return translated(QT_TRANSLATE_NOOP("CoolingPresentation", "%1 min")).arg(QString::number(minutes));
}

} // namespace orvella
