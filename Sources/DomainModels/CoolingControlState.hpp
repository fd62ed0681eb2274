// Where fan control stands, as the agent shows it to the user: profiles, phase, helper state, the
// evaluated demand and its reasons, blockers, a running Cool Now and the last control failure.
#pragma once

#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

// These are the states fan control can be in. coolingOwnership folds the ten into four ownership
// values, and its switch names every case, so a new phase needs a decision there as well as a row
// in coolingControlPhaseCases.
enum class CoolingControlPhase : std::uint8_t {
    appleOwned,
    ownershipUnknown,
    shadowOnly,
    awaitingHelperRegistration,
    awaitingHelperApproval,
    awaitingHelperAuthentication,
    active,
    degraded,
    faulted,
    maintenance,
};
// Each string equals its case name and is what encodeValue writes. The size 10 here must match the
// size of allCoolingControlPhases, and listsEveryCaseOnce is checked on this table at compile
// time.
inline constexpr EnumCaseTable<CoolingControlPhase, std::string_view, 10> coolingControlPhaseCases{{
    {CoolingControlPhase::appleOwned, "appleOwned"},
    {CoolingControlPhase::ownershipUnknown, "ownershipUnknown"},
    {CoolingControlPhase::shadowOnly, "shadowOnly"},
    {CoolingControlPhase::awaitingHelperRegistration, "awaitingHelperRegistration"},
    {CoolingControlPhase::awaitingHelperApproval, "awaitingHelperApproval"},
    {CoolingControlPhase::awaitingHelperAuthentication, "awaitingHelperAuthentication"},
    {CoolingControlPhase::active, "active"},
    {CoolingControlPhase::degraded, "degraded"},
    {CoolingControlPhase::faulted, "faulted"},
    {CoolingControlPhase::maintenance, "maintenance"},
}};
static_assert(listsEveryCaseOnce(coolingControlPhaseCases));
// Derived from the table by allCasesIn, so adding a row only requires raising the size 10 in both
// declarations.
inline constexpr std::array<CoolingControlPhase, 10> allCoolingControlPhases =
    allCasesIn(coolingControlPhaseCases);
std::string_view rawValue(CoolingControlPhase phase);
std::optional<CoolingControlPhase> coolingControlPhaseFromRawValue(std::string_view raw);

// This is the helper's provisioning state, stored next to phase in CoolingControlState. Like the
// phases, it is coded by strings equal to the case names.
enum class HelperProvisioningStatus : std::uint8_t {
    notApplicable,
    notAvailableInBuild,
    notRegistered,
    requiresApproval,
    approvalRevoked,
    enabledAwaitingAuthentication,
    authenticated,
    notFound,
    faulted,
};
inline constexpr EnumCaseTable<HelperProvisioningStatus, std::string_view, 9> helperProvisioningStatusCases{{
    {HelperProvisioningStatus::notApplicable, "notApplicable"},
    {HelperProvisioningStatus::notAvailableInBuild, "notAvailableInBuild"},
    {HelperProvisioningStatus::notRegistered, "notRegistered"},
    {HelperProvisioningStatus::requiresApproval, "requiresApproval"},
    {HelperProvisioningStatus::approvalRevoked, "approvalRevoked"},
    {HelperProvisioningStatus::enabledAwaitingAuthentication, "enabledAwaitingAuthentication"},
    {HelperProvisioningStatus::authenticated, "authenticated"},
    {HelperProvisioningStatus::notFound, "notFound"},
    {HelperProvisioningStatus::faulted, "faulted"},
}};
static_assert(listsEveryCaseOnce(helperProvisioningStatusCases));
inline constexpr std::array<HelperProvisioningStatus, 9> allHelperProvisioningStatuses =
    allCasesIn(helperProvisioningStatusCases);
std::string_view rawValue(HelperProvisioningStatus status);
std::optional<HelperProvisioningStatus> helperProvisioningStatusFromRawValue(std::string_view raw);

// These explain why fan control is blocked. A CoolingControlState keeps at most
// maximumBlockerCount of them, each with an optional detail. previewOS, virtualMachine and
// ambiguousFanTopology share names with MonitoringOnlyReason cases, but the two enumerations are
// distinct types with separate string tables.
enum class CoolingControlBlockerCode : std::uint8_t {
    noCertifiedCell,
    certifiedFanless,
    previewOS,
    virtualMachine,
    ambiguousFanTopology,
    staleCapability,
    helperNotAvailableInBuild,
    helperNotRegistered,
    helperApprovalRequired,
    helperApprovalRevoked,
    helperNotAuthenticated,
    helperNotFound,
    ownershipUnverified,
    maintenanceInProgress,
    safetyFault,
    internalFailure,
};
inline constexpr EnumCaseTable<CoolingControlBlockerCode, std::string_view, 16>
    coolingControlBlockerCodeCases{{
        {CoolingControlBlockerCode::noCertifiedCell, "noCertifiedCell"},
        {CoolingControlBlockerCode::certifiedFanless, "certifiedFanless"},
        {CoolingControlBlockerCode::previewOS, "previewOS"},
        {CoolingControlBlockerCode::virtualMachine, "virtualMachine"},
        {CoolingControlBlockerCode::ambiguousFanTopology, "ambiguousFanTopology"},
        {CoolingControlBlockerCode::staleCapability, "staleCapability"},
        {CoolingControlBlockerCode::helperNotAvailableInBuild, "helperNotAvailableInBuild"},
        {CoolingControlBlockerCode::helperNotRegistered, "helperNotRegistered"},
        {CoolingControlBlockerCode::helperApprovalRequired, "helperApprovalRequired"},
        {CoolingControlBlockerCode::helperApprovalRevoked, "helperApprovalRevoked"},
        {CoolingControlBlockerCode::helperNotAuthenticated, "helperNotAuthenticated"},
        {CoolingControlBlockerCode::helperNotFound, "helperNotFound"},
        {CoolingControlBlockerCode::ownershipUnverified, "ownershipUnverified"},
        {CoolingControlBlockerCode::maintenanceInProgress, "maintenanceInProgress"},
        {CoolingControlBlockerCode::safetyFault, "safetyFault"},
        {CoolingControlBlockerCode::internalFailure, "internalFailure"},
    }};
static_assert(listsEveryCaseOnce(coolingControlBlockerCodeCases));
inline constexpr std::array<CoolingControlBlockerCode, 16> allCoolingControlBlockerCodes =
    allCasesIn(coolingControlBlockerCodeCases);
std::string_view rawValue(CoolingControlBlockerCode code);
std::optional<CoolingControlBlockerCode> coolingControlBlockerCodeFromRawValue(std::string_view raw);

// Raw values are snake_case ("io_failure"), not the case names.
enum class CoolingControlFailureCode : std::uint8_t {
    manualModeNotConfirmed,
    targetReadbackMismatch,
    tachometerResponseNotObserved,
    ioFailure,
    // This is also the value decodeValue gives to any string missing from
    // coolingControlFailureCodeCases, so its row must stay in the table. Its position among the
    // cases does not affect coded data, which uses the strings.
    unknown,
    hardwareProfileMismatch,
    ownershipStateContradictory,
    ownershipLost,
    restorationNotConfirmed,
};
// Changing a string here makes failures written with the old string decode as unknown instead of
// as their case.
inline constexpr EnumCaseTable<CoolingControlFailureCode, std::string_view, 9> coolingControlFailureCodeCases{
    {
        {CoolingControlFailureCode::manualModeNotConfirmed, "manual_mode_not_confirmed"},
        {CoolingControlFailureCode::targetReadbackMismatch, "target_readback_mismatch"},
        {CoolingControlFailureCode::tachometerResponseNotObserved, "tachometer_response_not_observed"},
        {CoolingControlFailureCode::ioFailure, "io_failure"},
        {CoolingControlFailureCode::unknown, "unknown"},
        {CoolingControlFailureCode::hardwareProfileMismatch, "hardware_profile_mismatch"},
        {CoolingControlFailureCode::ownershipStateContradictory, "ownership_state_contradictory"},
        {CoolingControlFailureCode::ownershipLost, "ownership_lost"},
        {CoolingControlFailureCode::restorationNotConfirmed, "restoration_not_confirmed"},
    }};
static_assert(listsEveryCaseOnce(coolingControlFailureCodeCases));
inline constexpr std::array<CoolingControlFailureCode, 9> allCoolingControlFailureCodes =
    allCasesIn(coolingControlFailureCodeCases);
std::string_view rawValue(CoolingControlFailureCode code);
std::optional<CoolingControlFailureCode> coolingControlFailureCodeFromRawValue(std::string_view raw);

class CoolingControlBlocker {
public:
    // This limit is compared against std::string::size(), which counts bytes. A detail of 240
    // bytes or fewer is kept exactly as given.
    static constexpr std::size_t maximumDetailLength = 240;

    // A present detail is cut to its first 240 characters; nothing else changes.
    CoolingControlBlocker(CoolingControlBlockerCode code, std::optional<std::string> detail);

    CoolingControlBlockerCode code() const { return code_; }
    // This returns a reference into the blocker, so it is valid only while the blocker lives.
    const std::optional<std::string>& detail() const { return detail_; }

    friend bool operator==(const CoolingControlBlocker& a, const CoolingControlBlocker& b);

private:
    CoolingControlBlockerCode code_;
    // Absent and empty are different values here. The encoder omits an absent detail but writes an
    // empty one, and operator== keeps the two apart.
    std::optional<std::string> detail_;
};

// A running Cool Now, made of its duration, the seconds left and returnProfile. Only the
// constructor sets these members, so the clamp on remaining seconds holds for every instance.
class CoolNowStatus {
public:
    // The remaining seconds never exceed the duration's seconds.
    CoolNowStatus(CoolNowDuration duration, std::uint16_t remainingSeconds, CoolingProfile returnProfile);

    CoolNowDuration duration() const { return duration_; }
    std::uint16_t remainingSeconds() const { return remainingSeconds_; }
    CoolingProfile returnProfile() const { return returnProfile_; }

    // All three members are compared, and they are stored already clamped. Two statuses built with
    // 900 and 600 remaining against a duration whose raw value is 600 therefore compare equal.
    friend bool operator==(const CoolNowStatus&, const CoolNowStatus&) = default;

private:
    CoolNowDuration duration_;
    std::uint16_t remainingSeconds_;
    CoolingProfile returnProfile_;
};

// The object cannot change after construction: the single constructor takes Fields and normalises
// them, and there are no setters. The limits it applies therefore hold for the object's whole
// life.
class CoolingControlState {
public:
    // Blockers beyond this count are dropped from the end, keeping the first 16 in their given
    // order.
    static constexpr std::size_t maximumBlockerCount = 16;

    // Built by name: CoolingControlState{CoolingControlState::Fields{.preferenceRevision = 1, ...}}. The
    // first five fields must be given.
    struct Fields {
        // Designated initializers must name members in this declaration order, which is also the
        // order decodeValue reads the keys.
        std::uint64_t preferenceRevision;
        CoolingProfile requestedProfile;
        CoolingProfile effectiveProfile;
        CoolingControlPhase phase;
        HelperProvisioningStatus helperStatus;
        std::optional<double> evaluatedDemand = std::nullopt;
        std::vector<std::string> reasonCodes = {};
        std::vector<CoolingControlBlocker> blockers = {};
        std::optional<CoolNowStatus> coolNow = std::nullopt;
        std::optional<CoolingControlFailureCode> lastControlFailure = std::nullopt;
    };

    // Never fails: the demand is limited to 0...1 (non-finite becomes absent), reason codes to 16 of at most
    // 120 characters, blockers to the first 16.
    explicit CoolingControlState(Fields fields);

    std::uint64_t preferenceRevision() const { return preferenceRevision_; }
    CoolingProfile requestedProfile() const { return requestedProfile_; }
    CoolingProfile effectiveProfile() const { return effectiveProfile_; }
    CoolingControlPhase phase() const { return phase_; }
    HelperProvisioningStatus helperStatus() const { return helperStatus_; }
    // This value has already been limited by the constructor, so readers need not clamp it again.
    std::optional<double> evaluatedDemand() const { return evaluatedDemand_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }
    const std::vector<CoolingControlBlocker>& blockers() const { return blockers_; }
    const std::optional<CoolNowStatus>& coolNow() const { return coolNow_; }
    std::optional<CoolingControlFailureCode> lastControlFailure() const { return lastControlFailure_; }

    // Written out rather than defaulted, because reason codes compare through
    // cooling_codes::listsEqual and blocker details compare canonically.
    friend bool operator==(const CoolingControlState& a, const CoolingControlState& b);

private:
    // Stored as given, with no check, and coded as a std::uint64_t.
    std::uint64_t preferenceRevision_;
    CoolingProfile requestedProfile_;
    // It is stored and compared separately from requestedProfile_, and the constructor does not
    // require the two to match.
    CoolingProfile effectiveProfile_;
    CoolingControlPhase phase_;
    HelperProvisioningStatus helperStatus_;
    std::optional<double> evaluatedDemand_;
    // These hold the normalised lists, not the raw Fields input.
    std::vector<std::string> reasonCodes_;
    std::vector<CoolingControlBlocker> blockers_;
    std::optional<CoolNowStatus> coolNow_;
    std::optional<CoolingControlFailureCode> lastControlFailure_;
};

// The enumerations code as their raw values; an unknown failure-code string reads as unknown.
void encodeValue(CodingValue& out, CoolingControlPhase phase);
CoolingControlPhase decodeValue(const Decoder& in, As<CoolingControlPhase>);
void encodeValue(CodingValue& out, HelperProvisioningStatus status);
HelperProvisioningStatus decodeValue(const Decoder& in, As<HelperProvisioningStatus>);
void encodeValue(CodingValue& out, CoolingControlBlockerCode code);
CoolingControlBlockerCode decodeValue(const Decoder& in, As<CoolingControlBlockerCode>);
void encodeValue(CodingValue& out, CoolingControlFailureCode code);
CoolingControlFailureCode decodeValue(const Decoder& in, As<CoolingControlFailureCode>);

// The decoders apply the constructors' limits to what they read.
void encodeValue(CodingValue& out, const CoolingControlBlocker& blocker);
CoolingControlBlocker decodeValue(const Decoder& in, As<CoolingControlBlocker>);
void encodeValue(CodingValue& out, const CoolNowStatus& status);
CoolNowStatus decodeValue(const Decoder& in, As<CoolNowStatus>);
// Tolerant: a missing demand, Cool Now or failure reads as absent, missing lists as empty.
void encodeValue(CodingValue& out, const CoolingControlState& state);
// Only the five keys read with decode are required. The other five use decodeIfPresent or
// decodeOr.
CoolingControlState decodeValue(const Decoder& in, As<CoolingControlState>);

} // namespace orvella
