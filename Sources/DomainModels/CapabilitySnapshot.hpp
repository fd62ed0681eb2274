// Machine, operating system and fan-control verdict, as decided at one instant.
#pragma once

#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/HardwareIdentity.hpp>
#include <DomainModels/OperatingSystemIdentity.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <string>

namespace orvella {

struct CapabilitySnapshot {
    HardwareIdentity hardware;
    OperatingSystemIdentity operatingSystem;
    CoolingCapability cooling;
    MonotonicInstant generatedAt{0};
    // Identifies the set of certified cells the verdict was decided against.
    std::string registryDigest;
    bool agentConnected = false;

    bool operator==(const CapabilitySnapshot& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, const CapabilitySnapshot& snapshot);
CapabilitySnapshot decodeValue(const Decoder& in, As<CapabilitySnapshot>);

} // namespace orvella
