// The agent's verdict on fan control for this machine.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvella {

// Exactly one of four verdicts is held at a time in value. The static factories build each
// alternative, so callers never have to spell out the variant type.
struct CoolingCapability {
    // These are the reasons why only monitoring is offered. The five cases appear again, with
    // their strings, in monitoringOnlyReasonCases below, so a new case here also needs a row in
    // that table.
    enum class MonitoringOnlyReason {
        noMatchingCertifiedCell,
        fanControlNotCertifiedInBuild,
        previewOS,
        virtualMachine,
        ambiguousFanTopology
    };

    struct MonitoringOnly {
        MonitoringOnlyReason reason;
    };
    // cellID names the observation that confirms the machine has no fans.
    struct FanlessConfirmed {
        std::string cellID;
    };
    // cellID names the certified support entry that matched.
    struct Controllable {
        std::string cellID;
    };
    // reason is a sentence shown to the user unchanged.
    struct Degraded {
        std::string reason;
    };

    using Case = std::variant<MonitoringOnly, FanlessConfirmed, Controllable, Degraded>;

    // The active alternative is the verdict. FanlessConfirmed and Controllable each carry a single
    // string, but they are distinct types, and that is what lets the variant tell them apart.
    // Merging them would leave two alternatives the variant cannot distinguish.
    Case value;

    static CoolingCapability monitoringOnly(MonitoringOnlyReason reason) { return {MonitoringOnly{reason}}; }
    static CoolingCapability fanlessConfirmed(std::string cellID) {
        return {FanlessConfirmed{std::move(cellID)}};
    }
    static CoolingCapability controllable(std::string cellID) { return {Controllable{std::move(cellID)}}; }
    static CoolingCapability degraded(std::string reason) { return {Degraded{std::move(reason)}}; }

    bool operator==(const CoolingCapability& other) const;
};

// Each string equals its case name, and the size 5 must match the number of rows. The
// static_assert below checks this table at compile time, so a table that fails listsEveryCaseOnce
// stops the build.
inline constexpr EnumCaseTable<CoolingCapability::MonitoringOnlyReason, std::string_view, 5>
    monitoringOnlyReasonCases{{
        {CoolingCapability::MonitoringOnlyReason::noMatchingCertifiedCell, "noMatchingCertifiedCell"},
        {CoolingCapability::MonitoringOnlyReason::fanControlNotCertifiedInBuild,
         "fanControlNotCertifiedInBuild"},
        {CoolingCapability::MonitoringOnlyReason::previewOS, "previewOS"},
        {CoolingCapability::MonitoringOnlyReason::virtualMachine, "virtualMachine"},
        {CoolingCapability::MonitoringOnlyReason::ambiguousFanTopology, "ambiguousFanTopology"},
    }};
static_assert(listsEveryCaseOnce(monitoringOnlyReasonCases));

std::string_view rawValue(CoolingCapability::MonitoringOnlyReason reason);
// The optional result leaves room for a string that names no reason.
std::optional<CoolingCapability::MonitoringOnlyReason> monitoringOnlyReasonFromRawValue(std::string_view raw);

class Decoder;

void encodeValue(CodingValue& out, CoolingCapability::MonitoringOnlyReason reason);
CoolingCapability::MonitoringOnlyReason decodeValue(const Decoder& in,
                                                    As<CoolingCapability::MonitoringOnlyReason>);
// {"caseName": {"reason" or "cellID": payload}}.
void encodeValue(CodingValue& out, const CoolingCapability& capability);
CoolingCapability decodeValue(const Decoder& in, As<CoolingCapability>);

} // namespace orvella
