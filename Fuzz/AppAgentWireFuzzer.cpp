// Feeds untrusted bytes to the app-agent request and response decoders. Records read from a property list
// in place must decode, or fail, as they do from its tree. Only the codec's own errors may escape them. A property list has many encodings of one value, so the input's bytes are not expected
// back; instead whatever decodes must encode, decode again and encode to the very same bytes (the
// records' normalisations settle after one pass).
#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/Coding/Coding.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <typeinfo>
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

// What decoding an envelope gives: its bytes when written again (reals compare bit for bit), or the
// failure.
template <class Read> std::string outcome(Read read) {
    try {
        const auto bytes = encodePropertyList(read());
        return "decoded " + std::string(bytes.begin(), bytes.end());
    } catch (const DecodingError& error) {
        return std::string("failed ") + error.what();
    } catch (const PropertyListError& error) {
        return std::string("unwritable ") + error.what();
    } catch (const std::exception& error) {
        return std::string("refused ") + typeid(error).name() + " " + error.what();
    }
}

// Records read from a property list in place decode, or fail, exactly as they do from its tree.
template <class Payload> void compareInPlace(std::span<const std::uint8_t> input) {
    if (!isBinaryPropertyList(input)) {
        return;
    }
    const std::string inPlace = outcome([&] { return decodePropertyList<WireEnvelope<Payload>>(input); });
    const std::string fromTree = outcome([&] {
        const CodingValue tree = readPropertyListDocument(input);
        return Decoder(tree, CodingFormat::propertyList).decode<WireEnvelope<Payload>>();
    });
    check(inPlace == fromTree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    compareInPlace<AgentRequest>(input);
    compareInPlace<AgentResponse>(input);
    const WireCodec codec;
    roundTrip(
        input, [&](std::span<const std::uint8_t> bytes) { return codec.decodeRequest(bytes); },
        [&](const WireEnvelope<AgentRequest>& envelope) { return codec.encodeRequest(envelope); });
    roundTrip(
        input, [&](std::span<const std::uint8_t> bytes) { return codec.decodeResponse(bytes); },
        [&](const WireEnvelope<AgentResponse>& envelope) { return codec.encodeResponse(envelope); });
    return 0;
}
