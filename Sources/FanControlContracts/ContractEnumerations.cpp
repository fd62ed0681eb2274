// Raw values of the contract's enumerations: each case's name, matched exactly and case-sensitively.
#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>

namespace orvella {
namespace {

// Names in declaration order, so a case's name sits at its underlying value.
constexpr std::array<std::string_view, 2> restorationFaultNames{"adapterFailure", "appleOwnershipUnverified"};
constexpr std::array<std::string_view, 6> acquisitionRejectionNames{
    "deadlineOverflow",   "helperNotAppleOwned", "operationInProgress",
    "requestIDCollision", "sessionExpired",      "sessionAlreadyActive"};
constexpr std::array<std::string_view, 3> releaseRejectionNames{"noActiveSession", "operationInProgress",
                                                                "wrongSession"};
constexpr std::array<std::string_view, 2> applicationKindNames{"applied", "raisedToSafetyFloor"};
constexpr std::array<std::string_view, 8> updateRejectionNames{"deadlineOverflow",
                                                               "firstSequenceMustBeOne",
                                                               "noActiveSession",
                                                               "operationInProgress",
                                                               "recoveryPersistenceUnavailable",
                                                               "sequenceCollision",
                                                               "staleSequence",
                                                               "wrongSession"};
constexpr std::array<std::string_view, 9> applyFailureNames{"manualModeNotConfirmed",
                                                            "targetReadbackMismatch",
                                                            "tachometerResponseNotObserved",
                                                            "ioFailure",
                                                            "unknown",
                                                            "hardwareProfileMismatch",
                                                            "ownershipStateContradictory",
                                                            "ownershipLost",
                                                            "restorationNotConfirmed"};
constexpr std::array<std::string_view, 2> restoreRejectionNames{"operationInProgress", "wrongSession"};

template <typename Enumeration, std::size_t count>
std::optional<Enumeration> fromName(const std::array<std::string_view, count>& names, std::string_view raw) {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == raw) {
            return static_cast<Enumeration>(i);
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(RestorationFault fault) {
    return restorationFaultNames.at(static_cast<std::size_t>(fault));
}
std::optional<RestorationFault> restorationFaultFromRaw(std::string_view raw) {
    return fromName<RestorationFault>(restorationFaultNames, raw);
}

std::string_view rawValue(SessionAcquisitionRejection rejection) {
    return acquisitionRejectionNames.at(static_cast<std::size_t>(rejection));
}
std::optional<SessionAcquisitionRejection> sessionAcquisitionRejectionFromRaw(std::string_view raw) {
    return fromName<SessionAcquisitionRejection>(acquisitionRejectionNames, raw);
}

std::string_view rawValue(ReleaseSessionRejection rejection) {
    return releaseRejectionNames.at(static_cast<std::size_t>(rejection));
}
std::optional<ReleaseSessionRejection> releaseSessionRejectionFromRaw(std::string_view raw) {
    return fromName<ReleaseSessionRejection>(releaseRejectionNames, raw);
}

std::string_view rawValue(ControlApplicationKind kind) {
    return applicationKindNames.at(static_cast<std::size_t>(kind));
}
std::optional<ControlApplicationKind> controlApplicationKindFromRaw(std::string_view raw) {
    return fromName<ControlApplicationKind>(applicationKindNames, raw);
}

std::string_view rawValue(UpdateControlRejection rejection) {
    return updateRejectionNames.at(static_cast<std::size_t>(rejection));
}
std::optional<UpdateControlRejection> updateControlRejectionFromRaw(std::string_view raw) {
    return fromName<UpdateControlRejection>(updateRejectionNames, raw);
}

std::string_view rawValue(ControlApplyFailureReason reason) {
    return applyFailureNames.at(static_cast<std::size_t>(reason));
}
std::optional<ControlApplyFailureReason> controlApplyFailureReasonFromRaw(std::string_view raw) {
    return fromName<ControlApplyFailureReason>(applyFailureNames, raw);
}

std::string_view rawValue(RestoreRequestRejection rejection) {
    return restoreRejectionNames.at(static_cast<std::size_t>(rejection));
}
std::optional<RestoreRequestRejection> restoreRequestRejectionFromRaw(std::string_view raw) {
    return fromName<RestoreRequestRejection>(restoreRejectionNames, raw);
}

} // namespace orvella
