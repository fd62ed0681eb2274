// A request the agent could not serve, answered as a value; the app's client throws it.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

class AgentFailure : public std::exception {
public:
    enum class Code : std::uint8_t {
        incompatibleProtocol, // reserved: the agent never sends it
        invalidRequest,       // reserved: the agent never sends it
        unavailable,          // nothing to serve yet
        oversizedPayload,     // reserved: the agent never sends it
        internalFailure,      // the agent failed while serving
    };
    static constexpr std::size_t maximumMessageCharacters = 512;

    // Keeps the first 512 characters (grapheme clusters) of the message; nothing else is changed.
    AgentFailure(Code code, std::string_view message);

    // As received: decoding never cuts the message.
    static AgentFailure received(Code code, std::string message);

    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Messages compare as texts (canonically equivalent texts are equal).
    friend bool operator==(const AgentFailure& a, const AgentFailure& b);

private:
    struct Unchanged {};
    AgentFailure(Code code, std::string message, Unchanged) : code_(code), message_(std::move(message)) {}

    Code code_;
    std::string message_;
};

inline constexpr EnumCaseTable<AgentFailure::Code, std::string_view, 5> agentFailureCodeCases{{
    {AgentFailure::Code::incompatibleProtocol, "incompatibleProtocol"},
    {AgentFailure::Code::invalidRequest, "invalidRequest"},
    {AgentFailure::Code::unavailable, "unavailable"},
    {AgentFailure::Code::oversizedPayload, "oversizedPayload"},
    {AgentFailure::Code::internalFailure, "internalFailure"},
}};
static_assert(listsEveryCaseOnce(agentFailureCodeCases));

// The case name; exact, case-sensitive match when read.
std::string_view rawValue(AgentFailure::Code code);
std::optional<AgentFailure::Code> agentFailureCodeFromRawValue(std::string_view raw);

// A code names no case: dataCorrupted.
void encodeValue(CodingValue& out, AgentFailure::Code code);
AgentFailure::Code decodeValue(const Decoder& in, As<AgentFailure::Code>);
// {"code": text, "message": text}, both required.
void encodeValue(CodingValue& out, const AgentFailure& failure);
AgentFailure decodeValue(const Decoder& in, As<AgentFailure>);

} // namespace orvella
