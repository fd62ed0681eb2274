// One point of the cooling history: the evaluated demand, the phase of fan control and the profiles at
// the moment of one host sample.
#pragma once

#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <Platform/Coding/Date.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

struct HostSample;

// Who drove the fans, condensed from a phase.
enum class CoolingOwnership : std::uint8_t { appleSystem, application, transition, unavailable };

inline constexpr EnumCaseTable<CoolingOwnership, std::string_view, 4> coolingOwnershipCases{{
    {CoolingOwnership::appleSystem, "appleSystem"},
    {CoolingOwnership::application, "application"},
    {CoolingOwnership::transition, "transition"},
    {CoolingOwnership::unavailable, "unavailable"},
}};
static_assert(listsEveryCaseOnce(coolingOwnershipCases));
inline constexpr std::array<CoolingOwnership, 4> allCoolingOwnerships = allCasesIn(coolingOwnershipCases);

std::string_view rawValue(CoolingOwnership ownership);
std::optional<CoolingOwnership> coolingOwnershipFromRawValue(std::string_view raw);
CoolingOwnership coolingOwnership(CoolingControlPhase phase);

void encodeValue(CodingValue& out, CoolingOwnership ownership);
CoolingOwnership decodeValue(const Decoder& in, As<CoolingOwnership>);

class CoolingHistorySample {
public:
    // Built by name: CoolingHistorySample{CoolingHistorySample::Fields{.timestamp = ..., ...}}.
    struct Fields {
        MonotonicInstant timestamp;
        Date wallTime;
        std::optional<double> normalizedDemand = std::nullopt;
        CoolingControlPhase phase;
        std::optional<CoolingProfile> requestedProfile = std::nullopt;
        std::optional<CoolingProfile> effectiveProfile = std::nullopt;
        std::vector<std::string> reasonCodes = {};
    };

    // Limits the demand to 0...1 (non-finite becomes absent) and the codes to 16 of at most 120 characters.
    explicit CoolingHistorySample(Fields fields);
    // The sample at a host sample's moment; without a control state the phase is ownershipUnknown and
    // nothing else is known.
    CoolingHistorySample(const HostSample& host, const std::optional<CoolingControlState>& controlState);

    MonotonicInstant timestamp() const { return timestamp_; }
    Date wallTime() const { return wallTime_; }
    std::optional<double> normalizedDemand() const { return normalizedDemand_; }
    CoolingControlPhase phase() const { return phase_; }
    std::optional<CoolingProfile> requestedProfile() const { return requestedProfile_; }
    std::optional<CoolingProfile> effectiveProfile() const { return effectiveProfile_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }
    CoolingOwnership ownership() const { return coolingOwnership(phase_); }

    friend bool operator==(const CoolingHistorySample& a, const CoolingHistorySample& b);
    // Stores what it reads: stored history is shown as it was recorded.
    friend CoolingHistorySample decodeValue(const Decoder& in, As<CoolingHistorySample>);

private:
    struct AsRead {};
    CoolingHistorySample(AsRead, Fields fields);

    MonotonicInstant timestamp_;
    Date wallTime_;
    std::optional<double> normalizedDemand_;
    CoolingControlPhase phase_;
    std::optional<CoolingProfile> requestedProfile_;
    std::optional<CoolingProfile> effectiveProfile_;
    std::vector<std::string> reasonCodes_;
};

void encodeValue(CodingValue& out, const CoolingHistorySample& sample);
CoolingHistorySample decodeValue(const Decoder& in, As<CoolingHistorySample>);

} // namespace orvella
