// The agent's answer to one cooling intent: accepted or rejected with a reason, the dashboard revision
// and the control state after the intent was handled.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace orvella {

enum class CoolingIntentRejection : std::uint8_t {
    staleRevision,          // the expected revision is not the current preference revision
    conflictingIntentID,    // the intent identifier was already used with another revision or intent
    notControllable,        // the intent needs fan control and the machine cannot be controlled now
    maintenanceInProgress,  // reserved: the agent never sends it
    invalidForCurrentState, // the intent does not apply to the current state or preferences
};
inline constexpr EnumCaseTable<CoolingIntentRejection, std::string_view, 5> coolingIntentRejectionCases{{
    {CoolingIntentRejection::staleRevision, "staleRevision"},
    {CoolingIntentRejection::conflictingIntentID, "conflictingIntentID"},
    {CoolingIntentRejection::notControllable, "notControllable"},
    {CoolingIntentRejection::maintenanceInProgress, "maintenanceInProgress"},
    {CoolingIntentRejection::invalidForCurrentState, "invalidForCurrentState"},
}};
static_assert(listsEveryCaseOnce(coolingIntentRejectionCases));
inline constexpr std::array<CoolingIntentRejection, 5> allCoolingIntentRejections =
    allCasesIn(coolingIntentRejectionCases);

// The case name; exact, case-sensitive match when read.
std::string_view rawValue(CoolingIntentRejection rejection);
std::optional<CoolingIntentRejection> coolingIntentRejectionFromRawValue(std::string_view raw);

struct CoolingIntentOutcome {
    struct Accepted {
        friend bool operator==(const Accepted&, const Accepted&) = default;
    };
    struct Rejected {
        CoolingIntentRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };

    using Value = std::variant<Accepted, Rejected>;
    Value value;

    static CoolingIntentOutcome accepted() { return {Accepted{}}; }
    static CoolingIntentOutcome rejected(CoolingIntentRejection reason) { return {Rejected{reason}}; }

    friend bool operator==(const CoolingIntentOutcome&, const CoolingIntentOutcome&) = default;
};

struct CoolingIntentResult {
    // The identifier of the intent this result answers.
    UUID intentID;
    CoolingIntentOutcome outcome;
    // The dashboard revision current when the result was made.
    std::uint64_t dashboardRevision = 0;
    CoolingControlState controlState;

    friend bool operator==(const CoolingIntentResult&, const CoolingIntentResult&) = default;
};

// A rejection codes as its raw text; one naming no case fails as corrupted data.
void encodeValue(CodingValue& out, CoolingIntentRejection rejection);
CoolingIntentRejection decodeValue(const Decoder& in, As<CoolingIntentRejection>);
// {"accepted": {}} or {"rejected": {"reason": text}}.
void encodeValue(CodingValue& out, const CoolingIntentOutcome& outcome);
CoolingIntentOutcome decodeValue(const Decoder& in, As<CoolingIntentOutcome>);
// {"intentID", "outcome", "dashboardRevision", "controlState"}, all required.
void encodeValue(CodingValue& out, const CoolingIntentResult& result);
CoolingIntentResult decodeValue(const Decoder& in, As<CoolingIntentResult>);

} // namespace orvella
