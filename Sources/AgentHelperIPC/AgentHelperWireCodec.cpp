// Frame header writing and the ordered header checks.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <algorithm>
#include <limits>

namespace orvella {
namespace {

using Code = AgentHelperTransportErrorCode;

// The direction byte in the header: 1 for requests, 2 for responses. parseFrame rejects a frame
// whose byte is not the direction it expects.
enum class AgentHelperWireDirection : std::uint8_t { request = 1, response = 2 };

// What parseFrame yields once the header passes every check. The body is a view into the caller's
// input, so that input must outlive its use.
struct AgentHelperWireFrame {
    AgentHelperWireOperation operation;
    UUID requestID;
    // Inside the frame that was parsed.
    std::span<const std::uint8_t> body;
};

// Where the payload length sits in the header.
constexpr std::size_t payloadLengthOffset = AgentHelperWireCodec::headerByteCount - sizeof(std::uint32_t);
// Room reserved for a payload: every request's, and those of the usual responses.
constexpr std::size_t reservedPayloadBytes = 64;

// Writes the header and the payload into one buffer; the payload's length is filled in once it is known.
template <typename WritePayload>
AgentHelperBytes encodeFrame(AgentHelperWireDirection direction, AgentHelperWireOperation operation,
                             const UUID& requestID, AgentHelperProtocolVersion version,
                             const WritePayload& writePayload, std::size_t limit, Code::Case oversize) {
    // Both budgets fit in 32 bits, so a frame that passes the limit check always has a payload
    // length the uint32_t cast below cannot truncate.
    static_assert(AgentHelperWireBudget::maximumRequestBytes <= std::numeric_limits<std::uint32_t>::max() &&
                  AgentHelperWireBudget::maximumResponseBytes <= std::numeric_limits<std::uint32_t>::max());
    AgentHelperWireWriter writer;
    // Reserving the header plus 64 bytes lets every request and the usual responses be written
    // without regrowing the buffer.
    writer.reserve(AgentHelperWireCodec::headerByteCount + reservedPayloadBytes);
    // The header order is magic, major, minor, direction, operation, request ID and a 32-bit
    // payload length. parseFrame reads it back in exactly this order.
    writer.appendBytes(AgentHelperWireCodec::magic);
    writer.append(version.major);
    writer.append(version.minor);
    writer.appendByte(static_cast<std::uint8_t>(direction));
    writer.appendByte(rawValue(operation));
    writer.append(requestID);
    // A placeholder for the length, overwritten once the payload has been written and its size is
    // known.
    writer.append(std::uint32_t{0});
    writePayload(writer);
    auto frame = std::move(writer).finish();
    // The limit covers the whole frame, header included. An oversized frame throws the caller's
    // code before the length is patched.
    if (frame.size() > limit) {
        throw Code{oversize};
    }
    const auto payloadLength =
        static_cast<std::uint32_t>(frame.size() - AgentHelperWireCodec::headerByteCount);
    // The length is written big-endian. For example, a 58-byte payload puts 00 00 00 3A at
    // payloadLengthOffset, because i = 0 takes the top byte.
    for (std::size_t i = 0; i < sizeof payloadLength; ++i) {
        frame[payloadLengthOffset + i] = static_cast<std::uint8_t>(payloadLength >> (8 * (3 - i)));
    }
    return frame;
}

// The first failing check decides the error: size before content, version before direction and
// operation, so an oversized input is always too large and a foreign version always unsupported.
AgentHelperWireFrame parseFrame(std::span<const std::uint8_t> input, AgentHelperWireDirection expected,
                                std::size_t limit, Code::Case oversize) {
    // Size is checked before anything is read, so an oversized input fails as too large even if
    // its header is garbage.
    if (input.size() > limit) {
        throw Code{oversize};
    }
    // Anything shorter than a header is malformed before any field is read.
    if (input.size() < AgentHelperWireCodec::headerByteCount) {
        throw Code{Code::malformedPayload};
    }
    AgentHelperWireReader reader{input};
    const auto magic = reader.readByteSpan(AgentHelperWireCodec::magic.size());
    if (!std::equal(magic.begin(), magic.end(), AgentHelperWireCodec::magic.begin())) {
        throw Code{Code::malformedPayload};
    }
    const std::uint16_t major = reader.readUInt16();
    const std::uint16_t minor = reader.readUInt16();
    if (AgentHelperProtocolVersion{major, minor} != AgentHelperProtocolVersion::current) {
        throw Code{Code::unsupportedProtocol};
    }
    // For example, a response frame passed to decodeRequest fails here with unexpectedMessage.
    if (reader.readUInt8() != static_cast<std::uint8_t>(expected)) {
        throw Code{Code::unexpectedMessage};
    }
    // An operation byte that matches none of the known operations is also an unexpected message
    // rather than a malformed one.
    const auto operation = agentHelperWireOperationFromRaw(reader.readUInt8());
    if (!operation) {
        throw Code{Code::unexpectedMessage};
    }
    const UUID requestID = reader.readUUID();
    const std::uint32_t payloadLength = reader.readUInt32();
    const auto body = reader.readByteSpan(payloadLength);
    // The declared payload length must reach exactly the end of the input. For example, a frame
    // whose length field says 40 but carries 41 bytes after the header is malformed.
    if (!reader.isAtEnd()) {
        throw Code{Code::malformedPayload};
    }
    return AgentHelperWireFrame{*operation, requestID, body};
}

} // namespace

// The version is written as given, while parseFrame accepts only the current version, so a frame
// built with another version fails on decode as unsupported.
AgentHelperBytes AgentHelperWireCodec::encodeRequest(const AgentHelperWireRequest& request,
                                                     const UUID& requestID,
                                                     AgentHelperProtocolVersion version) const {
    return encodeFrame(
        AgentHelperWireDirection::request, request.operation(), requestID, version,
        [&](AgentHelperWireWriter& writer) { requestPayloadCodec.encode(request, writer); },
        AgentHelperWireBudget::maximumRequestBytes, Code::requestTooLarge);
}

AgentHelperBytes AgentHelperWireCodec::encodeResponse(const AgentHelperWireResponse& response,
                                                      const UUID& requestID,
                                                      AgentHelperProtocolVersion version) const {
    return encodeFrame(
        AgentHelperWireDirection::response, response.operation(), requestID, version,
        [&](AgentHelperWireWriter& writer) { responsePayloadCodec.encode(response, writer); },
        AgentHelperWireBudget::maximumResponseBytes, Code::responseTooLarge);
}

// The header checks run first and the payload is decoded only after them, so a bad header never
// reaches the payload codec. The operation and request ID come from the header.
DecodedAgentHelperRequest AgentHelperWireCodec::decodeRequest(std::span<const std::uint8_t> frame) const {
    const auto parsed = parseFrame(frame, AgentHelperWireDirection::request,
                                   AgentHelperWireBudget::maximumRequestBytes, Code::requestTooLarge);
    return DecodedAgentHelperRequest{parsed.requestID,
                                     requestPayloadCodec.decode(parsed.operation, parsed.body)};
}

DecodedAgentHelperResponse AgentHelperWireCodec::decodeResponse(std::span<const std::uint8_t> frame) const {
    const auto parsed = parseFrame(frame, AgentHelperWireDirection::response,
                                   AgentHelperWireBudget::maximumResponseBytes, Code::responseTooLarge);
    return DecodedAgentHelperResponse{parsed.requestID,
                                      responsePayloadCodec.decode(parsed.operation, parsed.body)};
}

} // namespace orvella
