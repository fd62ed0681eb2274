// The facts of the running machine that a fan-control operation is judged against, with the evidence
// about who owns the fans that the caller brings along.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

// A context starts at unknown, which the certified arm64 never matches.
enum class Mac165Architecture : std::uint8_t { arm64, x8664, unknown };

inline constexpr EnumCaseTable<Mac165Architecture, std::string_view, 3> mac165ArchitectureCases{{
    {Mac165Architecture::arm64, "arm64"},
    {Mac165Architecture::x8664, "x86_64"},
    {Mac165Architecture::unknown, "unknown"},
}};
static_assert(listsEveryCaseOnce(mac165ArchitectureCases));
std::string_view rawValue(Mac165Architecture architecture);
// Exactly the three raw values.
std::optional<Mac165Architecture> mac165ArchitectureFromRaw(std::string_view raw);

// The strict check accepts only stable; preview and unknown each have a rejection of their own,
// while the recovery check ignores the channel.
enum class Mac165OperatingSystemChannel : std::uint8_t { stable, preview, unknown };

// Validators refuse only incompatible, so both other shapes pass alike.
enum class Mac165ProtocolShape : std::uint8_t {
    mac165TypedFanInterfaceV1,
    exactReadOnlyProbe20260730,
    incompatible
};

// Neither context validator reads this evidence.
enum class Mac165OwnershipEvidence : std::uint8_t {
    appleManagedObserved,
    candidateOverrideMayBeActive,
    unknown,
    contradictory,
};

// A default-constructed context is refused with modelIdentifierMismatch, since its empty model is
// checked first.
struct Mac165CandidateRuntimeContext {
    std::string modelIdentifier;
    Mac165Architecture architecture = Mac165Architecture::unknown;
    // Only the text before the first dot is compared, as an integer from 13 to 26 inclusive.
    std::string operatingSystemVersion;
    // Never compared by the validators.
    std::string operatingSystemBuild;
    Mac165OperatingSystemChannel operatingSystemChannel = Mac165OperatingSystemChannel::unknown;
    std::uint8_t fanCount = 0;
    Mac165ProtocolShape protocolShape = Mac165ProtocolShape::incompatible;
    Mac165OwnershipEvidence ownership = Mac165OwnershipEvidence::unknown;

    friend bool operator==(const Mac165CandidateRuntimeContext&,
                           const Mac165CandidateRuntimeContext&) = default;
};

} // namespace orvella
