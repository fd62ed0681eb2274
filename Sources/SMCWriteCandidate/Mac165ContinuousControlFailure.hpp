// Why the continuous control session could not do what was asked; several name the fan concerned.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

namespace orvella {

class Mac165ContinuousControlFailure : public std::exception {
public:
    enum class Kind : std::uint8_t {
        // A mode did not read back manual within the attempt budget, or not afterwards.
        manualModeNotConfirmed,
        // A written target did not read back exactly.
        targetReadbackMismatch,
        // A tachometer never moved towards its new target.
        tachometerDirectionNotObserved,
        // A tachometer above 7221.25 rpm at preflight, or outside 0 to 7221.25 or not finite later.
        tachometerValueImplausible,
        // The controller does not look like a two-fan Mac16,5.
        hardwareProfileMismatch,
        // Force-test and modes matched neither the system's control nor the session's.
        appleOwnershipPreconditionFailed,
        // The system had taken the fans back before an update.
        controlOwnershipLost,
        ioFailure,
        // A restoration never saw the system in control.
        restorePostconditionNotObserved,
    };

    explicit Mac165ContinuousControlFailure(Kind kind, std::optional<Mac165FanChannel> channel = std::nullopt)
        : kind_(kind), channel_(channel) {}

    Kind kind() const { return kind_; }
    // Present for the first four kinds.
    std::optional<Mac165FanChannel> channel() const { return channel_; }
    const char* what() const noexcept override;

    friend bool operator==(const Mac165ContinuousControlFailure& a, const Mac165ContinuousControlFailure& b) {
        return a.kind_ == b.kind_ && a.channel_ == b.channel_;
    }

private:
    Kind kind_;
    std::optional<Mac165FanChannel> channel_;
};

inline constexpr EnumCaseTable<Mac165ContinuousControlFailure::Kind, std::string_view, 9>
    mac165ContinuousControlFailureCases{{
        {Mac165ContinuousControlFailure::Kind::manualModeNotConfirmed, "manualModeNotConfirmed"},
        {Mac165ContinuousControlFailure::Kind::targetReadbackMismatch, "targetReadbackMismatch"},
        {Mac165ContinuousControlFailure::Kind::tachometerDirectionNotObserved,
         "tachometerDirectionNotObserved"},
        {Mac165ContinuousControlFailure::Kind::tachometerValueImplausible, "tachometerValueImplausible"},
        {Mac165ContinuousControlFailure::Kind::hardwareProfileMismatch, "hardwareProfileMismatch"},
        {Mac165ContinuousControlFailure::Kind::appleOwnershipPreconditionFailed,
         "appleOwnershipPreconditionFailed"},
        {Mac165ContinuousControlFailure::Kind::controlOwnershipLost, "controlOwnershipLost"},
        {Mac165ContinuousControlFailure::Kind::ioFailure, "ioFailure"},
        {Mac165ContinuousControlFailure::Kind::restorePostconditionNotObserved,
         "restorePostconditionNotObserved"},
    }};
static_assert(listsEveryCaseOnce(mac165ContinuousControlFailureCases));
std::string_view rawValue(Mac165ContinuousControlFailure::Kind kind);

} // namespace orvella
