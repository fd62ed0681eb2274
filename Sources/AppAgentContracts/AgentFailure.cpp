// Failure replies: the message limit and their coding.
#include <AppAgentContracts/AgentFailure.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

// Only a message longer than 512 bytes is changed: it is first made valid UTF-8, then cut to its
// first 512 grapheme clusters. So a 600-byte message of 300 characters keeps all its characters,
// apart from any repair. A message of 512 bytes or fewer is copied byte for byte, with no repair.
AgentFailure::AgentFailure(Code code, std::string_view message)
    // A message of at most 512 bytes cannot hold more than 512 characters.
    : code_(code),
      message_(message.size() > maximumMessageCharacters
                   ? text::prefixCharacters(text::repairedUTF8(message), maximumMessageCharacters)
                   : std::string(message)) {}

// Goes through the private Unchanged constructor, so a decoded message keeps every byte. It is
// neither repaired nor cut, even past 512 characters.
AgentFailure AgentFailure::received(Code code, std::string message) {
    return AgentFailure(code, std::move(message), Unchanged{});
}

// Equal bytes decide at once; only when the bytes differ does the canonical comparison run. The
// codes must always match exactly.
bool operator==(const AgentFailure& a, const AgentFailure& b) {
    return a.code_ == b.code_ && (a.message_ == b.message_ || text::canonicallyEqual(a.message_, b.message_));
}

std::string_view rawValue(AgentFailure::Code code) {
    return rawValueIn(agentFailureCodeCases, code);
}

std::optional<AgentFailure::Code> agentFailureCodeFromRawValue(std::string_view raw) {
    return caseWithRawValue(agentFailureCodeCases, raw);
}

void encodeValue(CodingValue& out, AgentFailure::Code code) {
    encodeValue(out, rawValue(code));
}

// Only the exact text of a case in agentFailureCodeCases is accepted; any other text fails.
AgentFailure::Code decodeValue(const Decoder& in, As<AgentFailure::Code>) {
    return decodeStringRawValue<AgentFailure::Code>(in, "Code", agentFailureCodeFromRawValue);
}

void encodeValue(CodingValue& out, const AgentFailure& failure) {
    KeyedEncoder encoder(out);
    encoder.encode("code", failure.code());
    encoder.encode("message", failure.message());
}

// The code is read in its own statement, so it is always decoded before the message. Passed next
// to the message as function arguments, the order of the two would be unspecified.
AgentFailure decodeValue(const Decoder& in, As<AgentFailure>) {
    const KeyedDecoder decoder(in);
    const auto code = decoder.decode<AgentFailure::Code>("code");
    return AgentFailure::received(code, decoder.decode<std::string>("message"));
}

} // namespace orvella
