// The control plan of one evaluation: what the control lifecycle is asked to do with the fans, and what
// the requested profile's preview must show when the plan departs from the simulation.
#pragma once

#include <AgentServices/AgentControlDirective.hpp>
#include <DomainModels/CapabilitySnapshot.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingProfilePreview.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <FanControlContracts/NormalizedDemand.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <ThermalCore/CoolingComfortController.hpp>
#include <ThermalCore/CoolingDemandArbiter.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

inline constexpr std::string_view osThermalPressureRestoreCode = "os_thermal_pressure_restore";

struct AgentRegulatedControlPlan {
    AgentControlDirective directive;
    std::optional<CoolingProfilePreview> previewOverride;

    // With an override, every preview of its profile takes its demand, reason codes and simulation flag,
    // and it is appended when no preview has that profile; without one, the previews as given.
    std::vector<CoolingProfilePreview>
    replacingSelectedPreview(std::vector<CoolingProfilePreview> previews) const;

    friend bool operator==(const AgentRegulatedControlPlan&, const AgentRegulatedControlPlan&) = default;
};

// What one plan is made from.
struct AgentControlPlanInputs {
    CapabilitySnapshot capability;
    // The cooling preference's control state as the intent coordinator evaluated it.
    CoolingControlState requestedState;
    // The pass's highest temperature.
    std::optional<double> temperature;
    ProductThermalState thermalState;
    // The requested profile's demand straight from its temperature, without hysteresis.
    double deterministicDemand;
    MonotonicInstant now;
};

// The frame of an apply directive; none when its reason digest cannot be made.
using ControlFrameMaking = std::function<std::optional<AgentControlFrame>(
    std::uint64_t preferenceRevision, NormalizedDemand demand, const std::vector<std::string>& reasonCodes)>;
std::optional<AgentControlFrame> makeControlFrame(std::uint64_t preferenceRevision, NormalizedDemand demand,
                                                  const std::vector<std::string>& reasonCodes);

// In order: an uncontrollable machine takes no part; macOS control requested without Cool Now hands the
// fans to macOS; serious or critical thermal pressure hands them to macOS first whatever was requested;
// otherwise the comfort controller and the demand arbiter decide between a frame to apply and macOS
// control. The comfort controller is reset whenever the plan does not go through it.
AgentRegulatedControlPlan regulatedControlPlan(const AgentControlPlanInputs& inputs,
                                               CoolingComfortController& comfortController,
                                               const CoolingDemandArbiter& demandArbiter,
                                               const ControlFrameMaking& makeFrame = makeControlFrame);

// a followed by b, each code once (its first occurrence), at most 16.
std::vector<std::string> mergedReasonCodes(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b);

} // namespace orvella
