// Feeds untrusted bytes to the agent-helper frame and payload decoders. Only transport errors may
// escape them; whatever decodes must re-encode to the very same bytes (every field has exactly one
// encoding) and decode again to an equal message.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void fuzzFrames(std::span<const std::uint8_t> input) {
    const AgentHelperWireCodec codec;
    try {
        const auto request = codec.decodeRequest(input);
        const auto bytes =
            codec.encodeRequest(request.payload, request.requestID, AgentHelperProtocolVersion::current);
        check(std::equal(bytes.begin(), bytes.end(), input.begin(), input.end()));
        check(codec.decodeRequest(bytes) == request);
    } catch (const AgentHelperTransportErrorCode&) {
    }
    try {
        const auto response = codec.decodeResponse(input);
        const auto bytes =
            codec.encodeResponse(response.payload, response.requestID, AgentHelperProtocolVersion::current);
        check(std::equal(bytes.begin(), bytes.end(), input.begin(), input.end()));
        check(codec.decodeResponse(bytes) == response);
    } catch (const AgentHelperTransportErrorCode&) {
    }
}

// The first byte picks the operation, the rest is a payload: reaches the payload layouts without
// first having to find a valid header.
void fuzzPayloads(std::span<const std::uint8_t> input) {
    if (input.empty()) {
        return;
    }
    const auto operation = agentHelperWireOperationFromRaw(static_cast<std::uint8_t>(input[0] % 5 + 1));
    const auto payload = input.subspan(1);
    try {
        const AgentHelperRequestPayloadCodec codec;
        const auto request = codec.decode(*operation, payload);
        check(request.operation() == *operation);
        const auto bytes = codec.encode(request);
        check(std::equal(bytes.begin(), bytes.end(), payload.begin(), payload.end()));
    } catch (const AgentHelperTransportErrorCode&) {
    }
    try {
        const AgentHelperResponsePayloadCodec codec;
        const auto response = codec.decode(*operation, payload);
        check(response.operation() == *operation);
        const auto bytes = codec.encode(response);
        check(std::equal(bytes.begin(), bytes.end(), payload.begin(), payload.end()));
    } catch (const AgentHelperTransportErrorCode&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    fuzzFrames(input);
    fuzzPayloads(input);
    return 0;
}
