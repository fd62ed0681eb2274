/*
 * Gives WorkloadRole, SignatureMaturity and WorkloadActivityState their string forms through their
 * case tables, and builds, compares and codes WorkloadSignatureMatch. The constructor bounds the
 * free-form inputs: it cuts the display name and list entries in characters, limits the lists in
 * length, keeps confidence within 0 to 1 and clamps the occurrence count to 0 through
 * maximumOccurrenceCount. decodeValue goes through that constructor too, so stored data is bounded
 * the same way.
 */
#include <DomainModels/CoolingReasonCodes.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

// Each enum reads one table in both directions, so rawValue and its FromRawValue lookup cannot
// drift apart.
std::string_view rawValue(WorkloadRole role) {
    return rawValueIn(workloadRoleCases, role);
}

std::optional<WorkloadRole> workloadRoleFromRawValue(std::string_view raw) {
    return caseWithRawValue(workloadRoleCases, raw);
}

std::string_view rawValue(SignatureMaturity maturity) {
    return rawValueIn(signatureMaturityCases, maturity);
}

std::optional<SignatureMaturity> signatureMaturityFromRawValue(std::string_view raw) {
    return caseWithRawValue(signatureMaturityCases, raw);
}

std::string_view rawValue(WorkloadActivityState state) {
    return rawValueIn(workloadActivityStateCases, state);
}

std::optional<WorkloadActivityState> workloadActivityStateFromRawValue(std::string_view raw) {
    return caseWithRawValue(workloadActivityStateCases, raw);
}

namespace {

// A non-finite confidence carries no information: it becomes 0, not 1; -0 becomes +0.
double boundedConfidence(double confidence) {
    // Examples: NaN or infinity gives 0; -0.3 and -0.0 give +0.0 because both pass the <= 0 test;
    // 0.42 stays 0.42; 1.7 becomes 1.
    if (!std::isfinite(confidence) || confidence <= 0) {
        return 0.0;
    }
    return confidence > 1 ? 1.0 : confidence;
}

} // namespace

// occurrenceCount is clamped as a 64-bit value, so -5 becomes 0 and anything above
// maximumOccurrenceCount becomes that maximum. The two lists are moved into
// cooling_codes::limitedList with their own count limit and the shared per-entry limit
// maximumEntryCharacters.
WorkloadSignatureMatch::WorkloadSignatureMatch(Fields fields)
    : role_(fields.role),
      displayName_(text::prefixCharacters(fields.displayName, maximumDisplayNameCharacters)),
      confidence_(boundedConfidence(fields.confidence)),
      occurrenceCount_(std::clamp<std::int64_t>(fields.occurrenceCount, 0, maximumOccurrenceCount)),
      maturity_(fields.maturity),
      matchedExecutables_(cooling_codes::limitedList(std::move(fields.matchedExecutables),
                                                     maximumMatchedExecutables, maximumEntryCharacters)),
      reasonCodes_(cooling_codes::limitedList(std::move(fields.reasonCodes), maximumReasonCodes,
                                              maximumEntryCharacters)),
      observedAt_(fields.observedAt), activityState_(fields.activityState) {}

// Because boundedConfidence never lets NaN through, comparing confidence with == is reflexive. The
// text fields compare through text::canonicallyEqual and the lists through
// cooling_codes::listsEqual.
bool WorkloadSignatureMatch::operator==(const WorkloadSignatureMatch& other) const {
    return role_ == other.role_ && text::canonicallyEqual(displayName_, other.displayName_) &&
           confidence_ == other.confidence_ && occurrenceCount_ == other.occurrenceCount_ &&
           maturity_ == other.maturity_ &&
           cooling_codes::listsEqual(matchedExecutables_, other.matchedExecutables_) &&
           cooling_codes::listsEqual(reasonCodes_, other.reasonCodes_) && observedAt_ == other.observedAt_ &&
           activityState_ == other.activityState_;
}

void encodeValue(CodingValue& out, WorkloadRole role) {
    encodeValue(out, rawValue(role));
}

// Each enum decodes from its string through the matching FromRawValue lookup, the inverse of the
// rawValue that its encodeValue uses.
WorkloadRole decodeValue(const Decoder& in, As<WorkloadRole>) {
    return decodeStringRawValue<WorkloadRole>(in, "WorkloadRole", workloadRoleFromRawValue);
}

void encodeValue(CodingValue& out, SignatureMaturity maturity) {
    encodeValue(out, rawValue(maturity));
}

SignatureMaturity decodeValue(const Decoder& in, As<SignatureMaturity>) {
    return decodeStringRawValue<SignatureMaturity>(in, "SignatureMaturity", signatureMaturityFromRawValue);
}

void encodeValue(CodingValue& out, WorkloadActivityState state) {
    encodeValue(out, rawValue(state));
}

WorkloadActivityState decodeValue(const Decoder& in, As<WorkloadActivityState>) {
    return decodeStringRawValue<WorkloadActivityState>(in, "WorkloadActivityState",
                                                       workloadActivityStateFromRawValue);
}

// Writes the bounded values the getters return, in the same key order that decodeValue reads them.
void encodeValue(CodingValue& out, const WorkloadSignatureMatch& match) {
    KeyedEncoder object(out);
    object.encode("role", match.role());
    object.encode("displayName", match.displayName());
    object.encode("confidence", match.confidence());
    object.encode("occurrenceCount", match.occurrenceCount());
    object.encode("maturity", match.maturity());
    object.encode("matchedExecutables", match.matchedExecutables());
    object.encode("reasonCodes", match.reasonCodes());
    object.encode("observedAt", match.observedAt());
    object.encode("activityState", match.activityState());
}

// Every value passes through the constructor, so a stored record with an overlong name or an
// out-of-range confidence or count is bounded on the way in. activityState is the only key with a
// fallback: a record without it reads as active.
WorkloadSignatureMatch decodeValue(const Decoder& in, As<WorkloadSignatureMatch>) {
    const KeyedDecoder object(in);
    // Designated initializers are evaluated in order, so the keys are read in the order they are written.
    return WorkloadSignatureMatch{WorkloadSignatureMatch::Fields{
        .role = object.decode<WorkloadRole>("role"),
        .displayName = object.decode<std::string>("displayName"),
        .confidence = object.decode<double>("confidence"),
        .occurrenceCount = object.decode<std::int64_t>("occurrenceCount"),
        .maturity = object.decode<SignatureMaturity>("maturity"),
        .matchedExecutables = object.decode<std::vector<std::string>>("matchedExecutables"),
        .reasonCodes = object.decode<std::vector<std::string>>("reasonCodes"),
        .observedAt = object.decode<MonotonicInstant>("observedAt"),
        .activityState =
            object.decodeOr<WorkloadActivityState>("activityState", WorkloadActivityState::active),
    }};
}

} // namespace orvella
