// Feeds untrusted bytes to the app-agent request and response decoders. Only the codec's own errors may
// escape them. A property list has many encodings of one value, so the input's bytes are not expected
// back; instead whatever decodes must encode, decode again and encode to the very same bytes (the
// records' normalisations settle after one pass).
#include <AppAgentIPC/WireCodec.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Decoded envelopes carry the current major version, encode to the same bytes after one more round,
// and are refused on the way out only by the budget (a canonical form may be longer than the input).
template <class Decode, class Encode>
void roundTrip(std::span<const std::uint8_t> input, Decode decode, Encode encode) {
    std::vector<std::uint8_t> first;
    try {
        const auto envelope = decode(input);
        check(envelope.version.major == ProtocolVersion::current.major);
        first = encode(envelope);
    } catch (const WireCodecError&) {
        return;
    }
    check(encode(decode(first)) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    const WireCodec codec;
    roundTrip(
        input, [&](std::span<const std::uint8_t> bytes) { return codec.decodeRequest(bytes); },
        [&](const WireEnvelope<AgentRequest>& envelope) { return codec.encodeRequest(envelope); });
    roundTrip(
        input, [&](std::span<const std::uint8_t> bytes) { return codec.decodeResponse(bytes); },
        [&](const WireEnvelope<AgentResponse>& envelope) { return codec.encodeResponse(envelope); });
    return 0;
}
