// Why a context, or a request on it, is refused before anything touches the fans.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <string_view>

namespace orvella {

// The first seven cases follow the order in which the strict validator tries its checks, and the
// first failing check names the answer.
enum class Mac165CandidateRejection : std::uint8_t {
    modelIdentifierMismatch,
    architectureMismatch,
    previewOperatingSystem,
    operatingSystemChannelUnknown,
    operatingSystemOutsideSupportedRange,
    fanCountMismatch,
    protocolShapeMismatch,
    // The last three belong to the candidate adapters.
    appleOwnershipNotObserved,
    zeroDemandRequiresRestore,
    restorePreconditionUnavailable,
};

// Each raw text equals its case name, so renaming a case also changes the text that rawValue
// reports for it.
inline constexpr EnumCaseTable<Mac165CandidateRejection, std::string_view, 10> mac165CandidateRejectionCases{{
    {Mac165CandidateRejection::modelIdentifierMismatch, "modelIdentifierMismatch"},
    {Mac165CandidateRejection::architectureMismatch, "architectureMismatch"},
    {Mac165CandidateRejection::previewOperatingSystem, "previewOperatingSystem"},
    {Mac165CandidateRejection::operatingSystemChannelUnknown, "operatingSystemChannelUnknown"},
    {Mac165CandidateRejection::operatingSystemOutsideSupportedRange, "operatingSystemOutsideSupportedRange"},
    {Mac165CandidateRejection::fanCountMismatch, "fanCountMismatch"},
    {Mac165CandidateRejection::protocolShapeMismatch, "protocolShapeMismatch"},
    {Mac165CandidateRejection::appleOwnershipNotObserved, "appleOwnershipNotObserved"},
    {Mac165CandidateRejection::zeroDemandRequiresRestore, "zeroDemandRequiresRestore"},
    {Mac165CandidateRejection::restorePreconditionUnavailable, "restorePreconditionUnavailable"},
}};
static_assert(listsEveryCaseOnce(mac165CandidateRejectionCases));
// Defined with the validators, as a lookup of this table through rawValueIn.
std::string_view rawValue(Mac165CandidateRejection rejection);

} // namespace orvella
