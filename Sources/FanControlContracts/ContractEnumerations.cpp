// Raw values of the contract's enumerations from their tables: each case's name, matched exactly and
// case-sensitively.
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

// Each pair reads and writes the same table, so a case's raw value, looked up again, gives back
// that case.
std::string_view rawValue(RestorationFault fault) {
    return rawValueIn(restorationFaultCases, fault);
}
// An empty optional means no entry in the table has exactly this string. ContractCoding.cpp turns
// that into a decoding error via decodeStringRawValue.
std::optional<RestorationFault> restorationFaultFromRaw(std::string_view raw) {
    return caseWithRawValue(restorationFaultCases, raw);
}

// The same pattern repeats for every enumeration below; only the table differs.
std::string_view rawValue(SessionAcquisitionRejection rejection) {
    return rawValueIn(sessionAcquisitionRejectionCases, rejection);
}
std::optional<SessionAcquisitionRejection> sessionAcquisitionRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(sessionAcquisitionRejectionCases, raw);
}

std::string_view rawValue(ReleaseSessionRejection rejection) {
    return rawValueIn(releaseSessionRejectionCases, rejection);
}
std::optional<ReleaseSessionRejection> releaseSessionRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(releaseSessionRejectionCases, raw);
}

// ControlApplicationKind is the receipt's kind field, so a name missing from its table cannot be
// decoded in a receipt.
std::string_view rawValue(ControlApplicationKind kind) {
    return rawValueIn(controlApplicationKindCases, kind);
}
std::optional<ControlApplicationKind> controlApplicationKindFromRaw(std::string_view raw) {
    return caseWithRawValue(controlApplicationKindCases, raw);
}

std::string_view rawValue(UpdateControlRejection rejection) {
    return rawValueIn(updateControlRejectionCases, rejection);
}
std::optional<UpdateControlRejection> updateControlRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(updateControlRejectionCases, raw);
}

std::string_view rawValue(ControlApplyFailureReason reason) {
    return rawValueIn(controlApplyFailureReasonCases, reason);
}
// Used when decoding the reason of an applicationFailed update result.
std::optional<ControlApplyFailureReason> controlApplyFailureReasonFromRaw(std::string_view raw) {
    return caseWithRawValue(controlApplyFailureReasonCases, raw);
}

// Used for the reason of a rejected restore-system-control result.
std::string_view rawValue(RestoreRequestRejection rejection) {
    return rawValueIn(restoreRequestRejectionCases, rejection);
}
std::optional<RestoreRequestRejection> restoreRequestRejectionFromRaw(std::string_view raw) {
    return caseWithRawValue(restoreRequestRejectionCases, raw);
}

} // namespace orvella
