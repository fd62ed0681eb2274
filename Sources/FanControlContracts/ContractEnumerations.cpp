// Raw values of the contract's enumerations: each case's name, matched exactly and case-sensitively.
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {
namespace {

constexpr std::array<std::pair<RestorationFault, std::string_view>, 2> restorationFaultRawValues{{
    {RestorationFault::adapterFailure, "adapterFailure"},
    {RestorationFault::appleOwnershipUnverified, "appleOwnershipUnverified"},
}};

constexpr std::array<std::pair<SessionAcquisitionRejection, std::string_view>, 6>
    acquisitionRejectionRawValues{{
        {SessionAcquisitionRejection::deadlineOverflow, "deadlineOverflow"},
        {SessionAcquisitionRejection::helperNotAppleOwned, "helperNotAppleOwned"},
        {SessionAcquisitionRejection::operationInProgress, "operationInProgress"},
        {SessionAcquisitionRejection::requestIDCollision, "requestIDCollision"},
        {SessionAcquisitionRejection::sessionExpired, "sessionExpired"},
        {SessionAcquisitionRejection::sessionAlreadyActive, "sessionAlreadyActive"},
    }};

constexpr std::array<std::pair<ReleaseSessionRejection, std::string_view>, 3> releaseRejectionRawValues{{
    {ReleaseSessionRejection::noActiveSession, "noActiveSession"},
    {ReleaseSessionRejection::operationInProgress, "operationInProgress"},
    {ReleaseSessionRejection::wrongSession, "wrongSession"},
}};

constexpr std::array<std::pair<ControlApplicationKind, std::string_view>, 2> applicationKindRawValues{{
    {ControlApplicationKind::applied, "applied"},
    {ControlApplicationKind::raisedToSafetyFloor, "raisedToSafetyFloor"},
}};

constexpr std::array<std::pair<UpdateControlRejection, std::string_view>, 8> updateRejectionRawValues{{
    {UpdateControlRejection::deadlineOverflow, "deadlineOverflow"},
    {UpdateControlRejection::firstSequenceMustBeOne, "firstSequenceMustBeOne"},
    {UpdateControlRejection::noActiveSession, "noActiveSession"},
    {UpdateControlRejection::operationInProgress, "operationInProgress"},
    {UpdateControlRejection::recoveryPersistenceUnavailable, "recoveryPersistenceUnavailable"},
    {UpdateControlRejection::sequenceCollision, "sequenceCollision"},
    {UpdateControlRejection::staleSequence, "staleSequence"},
    {UpdateControlRejection::wrongSession, "wrongSession"},
}};

constexpr std::array<std::pair<ControlApplyFailureReason, std::string_view>, 9> applyFailureRawValues{{
    {ControlApplyFailureReason::manualModeNotConfirmed, "manualModeNotConfirmed"},
    {ControlApplyFailureReason::targetReadbackMismatch, "targetReadbackMismatch"},
    {ControlApplyFailureReason::tachometerResponseNotObserved, "tachometerResponseNotObserved"},
    {ControlApplyFailureReason::ioFailure, "ioFailure"},
    {ControlApplyFailureReason::unknown, "unknown"},
    {ControlApplyFailureReason::hardwareProfileMismatch, "hardwareProfileMismatch"},
    {ControlApplyFailureReason::ownershipStateContradictory, "ownershipStateContradictory"},
    {ControlApplyFailureReason::ownershipLost, "ownershipLost"},
    {ControlApplyFailureReason::restorationNotConfirmed, "restorationNotConfirmed"},
}};

constexpr std::array<std::pair<RestoreRequestRejection, std::string_view>, 2> restoreRejectionRawValues{{
    {RestoreRequestRejection::operationInProgress, "operationInProgress"},
    {RestoreRequestRejection::wrongSession, "wrongSession"},
}};

} // namespace

std::string_view rawValue(RestorationFault fault) {
    return rawValueIn(restorationFaultRawValues, fault);
}
std::optional<RestorationFault> restorationFaultFromRaw(std::string_view raw) {
    return caseWithRawValue(restorationFaultRawValues, raw);
}

std::string_view rawValue(SessionAcquisitionRejection rejection) {
    return rawValueIn(acquisitionRejectionRawValues, rejection);
}
std::optional<SessionAcquisitionRejection> sessionAcquisitionRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(acquisitionRejectionRawValues, raw);
}

std::string_view rawValue(ReleaseSessionRejection rejection) {
    return rawValueIn(releaseRejectionRawValues, rejection);
}
std::optional<ReleaseSessionRejection> releaseSessionRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(releaseRejectionRawValues, raw);
}

std::string_view rawValue(ControlApplicationKind kind) {
    return rawValueIn(applicationKindRawValues, kind);
}
std::optional<ControlApplicationKind> controlApplicationKindFromRaw(std::string_view raw) {
    return caseWithRawValue(applicationKindRawValues, raw);
}

std::string_view rawValue(UpdateControlRejection rejection) {
    return rawValueIn(updateRejectionRawValues, rejection);
}
std::optional<UpdateControlRejection> updateControlRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(updateRejectionRawValues, raw);
}

std::string_view rawValue(ControlApplyFailureReason reason) {
    return rawValueIn(applyFailureRawValues, reason);
}
std::optional<ControlApplyFailureReason> controlApplyFailureReasonFromRaw(std::string_view raw) {
    return caseWithRawValue(applyFailureRawValues, raw);
}

std::string_view rawValue(RestoreRequestRejection rejection) {
    return rawValueIn(restoreRejectionRawValues, rejection);
}
std::optional<RestoreRequestRejection> restoreRequestRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(restoreRejectionRawValues, raw);
}

} // namespace orvella
