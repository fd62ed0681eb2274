// The agent's answer to a health request: its protocol version, its state and its latest revision.
#pragma once

#include <AppAgentContracts/ProtocolVersion.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <cstdint>
#include <string>

namespace orvella {

struct AgentHealth {
    ProtocolVersion protocolVersion;
    // "starting" before the agent's first sampling pass, "healthy" after it; any text is accepted.
    std::string state;
    std::uint64_t latestRevision = 0;

    // States compare as texts (canonically equivalent texts are equal).
    friend bool operator==(const AgentHealth& a, const AgentHealth& b);
};

// {"protocolVersion": ..., "state": text, "latestRevision": integer}, all required.
void encodeValue(CodingValue& out, const AgentHealth& health);
AgentHealth decodeValue(const Decoder& in, As<AgentHealth>);

} // namespace orvella
