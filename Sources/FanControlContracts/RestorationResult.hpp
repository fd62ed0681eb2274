// How a hand-back of the fans to the system's automatic control ended.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace orvella {

enum class RestorationFault : std::uint8_t { adapterFailure, appleOwnershipUnverified };

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<RestorationFault, std::string_view, 2> restorationFaultCases{{
    {RestorationFault::adapterFailure, "adapterFailure", 1},
    {RestorationFault::appleOwnershipUnverified, "appleOwnershipUnverified", 2},
}};
static_assert(listsEveryCaseOnce(restorationFaultCases));
inline constexpr std::array<RestorationFault, 2> allRestorationFaults = allCasesIn(restorationFaultCases);
std::string_view rawValue(RestorationFault fault);
std::optional<RestorationFault> restorationFaultFromRaw(std::string_view raw);

struct RestorationResult {
    // No override could be active, so nothing was touched.
    struct NotRequired {
        friend bool operator==(const NotRequired&, const NotRequired&) = default;
    };
    // Handed back, verified and recorded in the recovery journal.
    struct AppleOwnershipVerified {
        friend bool operator==(const AppleOwnershipVerified&, const AppleOwnershipVerified&) = default;
    };
    // Handed back and verified, but the journal record failed.
    struct AppleOwnershipVerifiedRecordPending {
        friend bool operator==(const AppleOwnershipVerifiedRecordPending&,
                               const AppleOwnershipVerifiedRecordPending&) = default;
    };
    struct HardwareFault {
        RestorationFault fault;
        friend bool operator==(const HardwareFault&, const HardwareFault&) = default;
    };
    using Value =
        std::variant<NotRequired, AppleOwnershipVerified, AppleOwnershipVerifiedRecordPending, HardwareFault>;

    static RestorationResult notRequired() { return {NotRequired{}}; }
    static RestorationResult appleOwnershipVerified() { return {AppleOwnershipVerified{}}; }
    static RestorationResult appleOwnershipVerifiedRecordPending() {
        return {AppleOwnershipVerifiedRecordPending{}};
    }
    static RestorationResult hardwareFault(RestorationFault fault) { return {HardwareFault{fault}}; }

    Value value;
    friend bool operator==(const RestorationResult&, const RestorationResult&) = default;
};

} // namespace orvella
