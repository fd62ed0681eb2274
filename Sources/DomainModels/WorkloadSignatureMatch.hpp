// One recognised kind of recurring heavy workload, bounded whenever it is made.
#pragma once

#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {

enum class WorkloadRole { xcodeBuild, containerRuntime, localAI, mediaProcessing, sustainedCompute };

inline constexpr std::array<std::pair<WorkloadRole, std::string_view>, 5> workloadRoleRawValues{{
    {WorkloadRole::xcodeBuild, "xcodeBuild"},
    {WorkloadRole::containerRuntime, "containerRuntime"},
    {WorkloadRole::localAI, "localAI"},
    {WorkloadRole::mediaProcessing, "mediaProcessing"},
    {WorkloadRole::sustainedCompute, "sustainedCompute"},
}};
inline constexpr std::array<WorkloadRole, 5> allWorkloadRoles{
    WorkloadRole::xcodeBuild, WorkloadRole::containerRuntime, WorkloadRole::localAI,
    WorkloadRole::mediaProcessing, WorkloadRole::sustainedCompute};

std::string_view rawValue(WorkloadRole role);
std::optional<WorkloadRole> workloadRoleFromRawValue(std::string_view raw);

enum class SignatureMaturity { learning, recurring, mature };

inline constexpr std::array<std::pair<SignatureMaturity, std::string_view>, 3> signatureMaturityRawValues{{
    {SignatureMaturity::learning, "learning"},
    {SignatureMaturity::recurring, "recurring"},
    {SignatureMaturity::mature, "mature"},
}};
inline constexpr std::array<SignatureMaturity, 3> allSignatureMaturities{
    SignatureMaturity::learning, SignatureMaturity::recurring, SignatureMaturity::mature};

std::string_view rawValue(SignatureMaturity maturity);
std::optional<SignatureMaturity> signatureMaturityFromRawValue(std::string_view raw);

enum class WorkloadActivityState { candidate, active, recentlyObserved };

inline constexpr std::array<std::pair<WorkloadActivityState, std::string_view>, 3>
    workloadActivityStateRawValues{{
        {WorkloadActivityState::candidate, "candidate"},
        {WorkloadActivityState::active, "active"},
        {WorkloadActivityState::recentlyObserved, "recentlyObserved"},
    }};
inline constexpr std::array<WorkloadActivityState, 3> allWorkloadActivityStates{
    WorkloadActivityState::candidate, WorkloadActivityState::active, WorkloadActivityState::recentlyObserved};

std::string_view rawValue(WorkloadActivityState state);
std::optional<WorkloadActivityState> workloadActivityStateFromRawValue(std::string_view raw);

class WorkloadSignatureMatch {
public:
    static constexpr std::size_t maximumDisplayNameCharacters = 120;
    static constexpr std::int64_t maximumOccurrenceCount = 1'000'000;
    static constexpr std::size_t maximumMatchedExecutables = 32;
    static constexpr std::size_t maximumReasonCodes = 16;
    static constexpr std::size_t maximumEntryCharacters = 120;

    // Brings every value within its bounds; never fails.
    WorkloadSignatureMatch(WorkloadRole role, std::string displayName, double confidence,
                           std::int64_t occurrenceCount, SignatureMaturity maturity,
                           std::vector<std::string> matchedExecutables, std::vector<std::string> reasonCodes,
                           MonotonicInstant observedAt, WorkloadActivityState activityState);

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

} // namespace orvella
