// One recognised kind of recurring heavy workload, bounded whenever it is made.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {

// The declaration order of these cases is the key order of std::map<WorkloadRole, Value>. It
// therefore decides the order in which the map encoder at the end of this file writes its pairs.
enum class WorkloadRole { xcodeBuild, containerRuntime, localAI, mediaProcessing, sustainedCompute };

// Pairs each role with the string used as its raw value. The template argument fixes the table at
// 5 entries, so a new role needs a new row and a higher count both here and in allWorkloadRoles.
inline constexpr EnumCaseTable<WorkloadRole, std::string_view, 5> workloadRoleCases{{
    {WorkloadRole::xcodeBuild, "xcodeBuild"},
    {WorkloadRole::containerRuntime, "containerRuntime"},
    {WorkloadRole::localAI, "localAI"},
    {WorkloadRole::mediaProcessing, "mediaProcessing"},
    {WorkloadRole::sustainedCompute, "sustainedCompute"},
}};
// The build stops here if listsEveryCaseOnce returns false for this table.
static_assert(listsEveryCaseOnce(workloadRoleCases));
// Built at compile time from the table, so its declared length has to match the table's 5 entries.
inline constexpr std::array<WorkloadRole, 5> allWorkloadRoles = allCasesIn(workloadRoleCases);

std::string_view rawValue(WorkloadRole role);
std::optional<WorkloadRole> workloadRoleFromRawValue(std::string_view raw);

enum class SignatureMaturity { learning, recurring, mature };

// Same scheme as the role table, with 3 entries, so the count here and in allSignatureMaturities
// moves with the enumeration.
inline constexpr EnumCaseTable<SignatureMaturity, std::string_view, 3> signatureMaturityCases{{
    {SignatureMaturity::learning, "learning"},
    {SignatureMaturity::recurring, "recurring"},
    {SignatureMaturity::mature, "mature"},
}};
static_assert(listsEveryCaseOnce(signatureMaturityCases));
inline constexpr std::array<SignatureMaturity, 3> allSignatureMaturities = allCasesIn(signatureMaturityCases);

std::string_view rawValue(SignatureMaturity maturity);
std::optional<SignatureMaturity> signatureMaturityFromRawValue(std::string_view raw);

enum class WorkloadActivityState { candidate, active, recentlyObserved };

// Same scheme again, with 3 entries; changing the case list means changing both counts below.
inline constexpr EnumCaseTable<WorkloadActivityState, std::string_view, 3> workloadActivityStateCases{{
    {WorkloadActivityState::candidate, "candidate"},
    {WorkloadActivityState::active, "active"},
    {WorkloadActivityState::recentlyObserved, "recentlyObserved"},
}};
static_assert(listsEveryCaseOnce(workloadActivityStateCases));
inline constexpr std::array<WorkloadActivityState, 3> allWorkloadActivityStates =
    allCasesIn(workloadActivityStateCases);

std::string_view rawValue(WorkloadActivityState state);
std::optional<WorkloadActivityState> workloadActivityStateFromRawValue(std::string_view raw);

class WorkloadSignatureMatch {
public:
    // The size limits are std::size_t, the type of the string lengths and vector sizes they stand
    // beside. The occurrence limit is std::int64_t, like the field it limits.
    static constexpr std::size_t maximumDisplayNameCharacters = 120;
    // Signed like occurrenceCount, whose accessor gives the range 0 to this value.
    static constexpr std::int64_t maximumOccurrenceCount = 1'000'000;
    static constexpr std::size_t maximumMatchedExecutables = 32;
    static constexpr std::size_t maximumReasonCodes = 16;
    static constexpr std::size_t maximumEntryCharacters = 120;

    // Built by name: WorkloadSignatureMatch{WorkloadSignatureMatch::Fields{.role = ..., ...}}.
    struct Fields {
        // A member with no default that is left out of a designated initializer is
        // value-initialised. Role then becomes xcodeBuild, confidence 0.0, occurrenceCount 0 and
        // maturity learning, because each enumeration's first case has the value 0.
        WorkloadRole role;
        std::string displayName;
        double confidence;
        std::int64_t occurrenceCount;
        SignatureMaturity maturity;
        // Empty by default, so a caller may leave out the matched executables and the reason
        // codes.
        std::vector<std::string> matchedExecutables = {};
        std::vector<std::string> reasonCodes = {};
        MonotonicInstant observedAt;
        // Defaults to active, the same value decoding uses when the key is absent.
        WorkloadActivityState activityState = WorkloadActivityState::active;
    };

    // Brings every value within its bounds; never fails.
    explicit WorkloadSignatureMatch(Fields fields);

    WorkloadRole role() const { return role_; }
    const std::string& displayName() const { return displayName_; }
    // 0...1, always finite.
    double confidence() const { return confidence_; }
    // 0...1000000.
    std::int64_t occurrenceCount() const { return occurrenceCount_; }
    SignatureMaturity maturity() const { return maturity_; }
    const std::vector<std::string>& matchedExecutables() const { return matchedExecutables_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }
    MonotonicInstant observedAt() const { return observedAt_; }
    WorkloadActivityState activityState() const { return activityState_; }

    // One match per role: the role's raw value.
    std::string_view id() const { return rawValue(role_); }

    bool operator==(const WorkloadSignatureMatch& other) const;

private:
    // Only the constructor sets these fields, and there are no setters. After construction they
    // change only when a whole WorkloadSignatureMatch is assigned over them.
    WorkloadRole role_;
    std::string displayName_;
    double confidence_;
    std::int64_t occurrenceCount_;
    SignatureMaturity maturity_;
    std::vector<std::string> matchedExecutables_;
    std::vector<std::string> reasonCodes_;
    MonotonicInstant observedAt_;
    WorkloadActivityState activityState_;
};

// Codings for the three enumerations. The map coding below calls the WorkloadRole pair to write
// and read each key.
void encodeValue(CodingValue& out, WorkloadRole role);
WorkloadRole decodeValue(const Decoder& in, As<WorkloadRole>);
void encodeValue(CodingValue& out, SignatureMaturity maturity);
SignatureMaturity decodeValue(const Decoder& in, As<SignatureMaturity>);
void encodeValue(CodingValue& out, WorkloadActivityState state);
WorkloadActivityState decodeValue(const Decoder& in, As<WorkloadActivityState>);

void encodeValue(CodingValue& out, const WorkloadSignatureMatch& match);
// Tolerant: a missing activity state reads as active; every value is brought within the bounds again.
WorkloadSignatureMatch decodeValue(const Decoder& in, As<WorkloadSignatureMatch>);

// A role is no key kind of keyed coding, so a map from role to value is one flat array alternating the
// role's raw value and its value: ["localAI", 3, "xcodeBuild", 7].
template <class Value> void encodeValue(CodingValue& out, const std::map<WorkloadRole, Value>& map) {
    // Pre-sized to two slots per entry and filled in place. Role i goes to slot 2i and its value
    // to slot 2i+1.
    CodingValue::Array array(map.size() * 2);
    std::size_t next = 0;
    // std::map walks its keys in enumeration order. For example, {localAI: 3, xcodeBuild: 7} is
    // written as ["xcodeBuild", 7, "localAI", 3].
    for (const auto& [role, value] : map) {
        encodeValue(array[next++], role);
        encodeValue(array[next++], value);
    }
    // Replaces whatever out held with the finished array.
    out = CodingValue(std::move(array));
}

// Of repeated roles the last pair wins.
template <class Value>
std::map<WorkloadRole, Value> decodeValue(const Decoder& in, As<std::map<WorkloadRole, Value>>) {
    // Only an array is accepted here; any other kind is reported as a type mismatch.
    if (in.value().kind() != CodingValue::Kind::array) {
        in.typeMismatch("Array<Any>");
    }
    const auto& array = in.value().array();
    // An odd count would leave a role without its value, so it is reported as corrupted data. An
    // empty array yields an empty map.
    if (array.size() % 2 != 0) {
        in.dataCorrupted("Expected collection of key-value pairs; encountered odd-length array instead.");
    }
    std::map<WorkloadRole, Value> map;
    // Steps two at a time. i + 1 stays in range because the length was checked to be even.
    for (std::size_t i = 0; i < array.size(); i += 2) {
        // element passes the index along with the slot, so a failure inside is tied to that array
        // position.
        const auto role = in.element(i, array[i]).decode<WorkloadRole>();
        // insert_or_assign overwrites rather than keeping the first entry. For example,
        // ["localAI", 1, "localAI", 2] decodes to {localAI: 2}.
        map.insert_or_assign(role, in.element(i + 1, array[i + 1]).template decode<Value>());
    }
    return map;
}

} // namespace orvella
