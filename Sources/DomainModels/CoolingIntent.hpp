// One command of the user about fan control, as the app sends it to the agent.
#pragma once

#include <DomainModels/CoolNowDuration.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/CustomCoolingProfile.hpp>
#include <Platform/UUID/UUID.hpp>
#include <utility>
#include <variant>

namespace orvella {

// A tagged command: exactly one alternative of value is active. Each alternative, even an empty
// one, needs its own operator== so that the defaulted equality of the variant and of this struct
// compiles.
struct CoolingIntent {
    struct SelectProfile {
        CoolingProfile profile;
        friend bool operator==(const SelectProfile&, const SelectProfile&) = default;
    };
    // Carries the whole custom profile by value, with name, assistance and curve, not only its id.
    struct SaveCustomProfile {
        CustomCoolingProfile profile;
        friend bool operator==(const SaveCustomProfile&, const SaveCustomProfile&) = default;
    };
    // Refers to an already stored custom profile by id alone; the same holds for
    // DeleteCustomProfile.
    struct SelectCustomProfile {
        UUID id;
        friend bool operator==(const SelectCustomProfile&, const SelectCustomProfile&) = default;
    };
    struct DeleteCustomProfile {
        UUID id;
        friend bool operator==(const DeleteCustomProfile&, const DeleteCustomProfile&) = default;
    };
    struct BeginCoolNow {
        CoolNowDuration duration;
        friend bool operator==(const BeginCoolNow&, const BeginCoolNow&) = default;
    };
    struct StopCoolNow {
        friend bool operator==(const StopCoolNow&, const StopCoolNow&) = default;
    };
    struct ReturnToAppleSystem {
        friend bool operator==(const ReturnToAppleSystem&, const ReturnToAppleSystem&) = default;
    };
    struct StopMonitoringAndRestore {
        friend bool operator==(const StopMonitoringAndRestore&, const StopMonitoringAndRestore&) = default;
    };

    // Alternatives in the order of the cases; the order is also that of the coding keys.
    using Value = std::variant<SelectProfile, SaveCustomProfile, SelectCustomProfile, DeleteCustomProfile,
                               BeginCoolNow, StopCoolNow, ReturnToAppleSystem, StopMonitoringAndRestore>;
    Value value;

    // The factories build value by aggregate initialisation, each choosing one alternative; all
    // but saveCustomProfile take small values by copy.
    static CoolingIntent selectProfile(CoolingProfile profile) { return {SelectProfile{profile}}; }
    static CoolingIntent saveCustomProfile(CustomCoolingProfile profile) {
        // Moved because the profile owns a name string and a curve.
        return {SaveCustomProfile{std::move(profile)}};
    }
    static CoolingIntent selectCustomProfile(UUID id) { return {SelectCustomProfile{id}}; }
    static CoolingIntent deleteCustomProfile(UUID id) { return {DeleteCustomProfile{id}}; }
    static CoolingIntent beginCoolNow(CoolNowDuration duration) { return {BeginCoolNow{duration}}; }
    static CoolingIntent stopCoolNow() { return {StopCoolNow{}}; }
    static CoolingIntent returnToAppleSystem() { return {ReturnToAppleSystem{}}; }
    static CoolingIntent stopMonitoringAndRestore() { return {StopMonitoringAndRestore{}}; }

    // Two intents are equal only when the same alternative is active and its payloads are equal;
    // std::variant compares the index first.
    friend bool operator==(const CoolingIntent&, const CoolingIntent&) = default;
};

// One key naming the case, holding an object with the payload ("_0", "id" or "duration").
void encodeValue(CodingValue& out, const CoolingIntent& intent);
// Decoding a saveCustomProfile case runs the custom profile's own decoding, so an invalid stored
// name, version or curve makes the whole intent fail with that profile's or curve's exception.
CoolingIntent decodeValue(const Decoder& in, As<CoolingIntent>);

} // namespace orvella
