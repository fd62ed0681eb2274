// Shared pieces of the wire tests: byte builders, fixed identifiers and documents written as JSON text.
#pragma once

#include <AppAgentContracts/AgentRequest.hpp>
#include <AppAgentContracts/AgentResponse.hpp>
#include <AppAgentContracts/WireEnvelope.hpp>
#include <Platform/Coding/Coding.hpp>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::wire_testing {

inline const UUID requestID = *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
inline const UUID intentID = *UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF");

// Bytes written piece by piece: raw bytes, or the ASCII characters of a text.
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& operator()(std::initializer_list<std::uint8_t> raw) {
        data.insert(data.end(), raw.begin(), raw.end());
        return *this;
    }
    Bytes& operator()(std::string_view ascii) {
        data.insert(data.end(), ascii.begin(), ascii.end());
        return *this;
    }
};

// A binary property list of the document given as JSON text.
inline std::vector<std::uint8_t> propertyList(std::string_view json) {
    return writePropertyListDocument(readJSON(json));
}

// An envelope document around a payload, with the version and identifier as JSON fragments.
inline std::string envelopeJSON(std::string_view payload,
                                std::string_view version = R"({"major": 4, "minor": 0})",
                                std::string_view id = "\"0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9\"") {
    return std::string(R"({"version": )") + std::string(version) + R"(, "requestID": )" + std::string(id) +
           R"(, "payload": )" + std::string(payload) + "}";
}

} // namespace orvella::wire_testing
