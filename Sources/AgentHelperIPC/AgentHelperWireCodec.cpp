// Frame header writing and the ordered header checks.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <algorithm>
#include <limits>

namespace orvella {
namespace {

using Code = AgentHelperTransportErrorCode;

enum class AgentHelperWireDirection : std::uint8_t { request = 1, response = 2 };

struct AgentHelperWireFrame {
    AgentHelperWireOperation operation;
    UUID requestID;
    AgentHelperBytes body;
};

AgentHelperBytes encodeFrame(AgentHelperWireDirection direction, AgentHelperWireOperation operation,
                             const UUID& requestID, AgentHelperProtocolVersion version,
                             const AgentHelperBytes& payload, std::size_t limit, Code::Case oversize) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Code{oversize};
    }
    AgentHelperWireWriter writer;
    writer.appendBytes(AgentHelperWireCodec::magic);
    writer.append(version.major);
    writer.append(version.minor);
    writer.appendByte(static_cast<std::uint8_t>(direction));
    writer.appendByte(rawValue(operation));
    writer.append(requestID);
    writer.append(static_cast<std::uint32_t>(payload.size()));
    writer.appendBytes(payload);
    if (writer.bytes().size() > limit) {
        throw Code{oversize};
    }
    return std::move(writer).finish();
}

// The first failing check decides the error: size before content, version before direction and
// operation, so an oversized input is always too large and a foreign version always unsupported.
AgentHelperWireFrame parseFrame(std::span<const std::uint8_t> input, AgentHelperWireDirection expected,
                                std::size_t limit, Code::Case oversize) {
    if (input.size() > limit) {
        throw Code{oversize};
    }
    if (input.size() < AgentHelperWireCodec::headerByteCount) {
        throw Code{Code::malformedPayload};
    }
    AgentHelperWireReader reader{input};
    const auto magic = reader.readBytes(AgentHelperWireCodec::magic.size());
    if (!std::equal(magic.begin(), magic.end(), AgentHelperWireCodec::magic.begin())) {
        throw Code{Code::malformedPayload};
    }
    const std::uint16_t major = reader.readUInt16();
    const std::uint16_t minor = reader.readUInt16();
    if (AgentHelperProtocolVersion{major, minor} != AgentHelperProtocolVersion::current) {
        throw Code{Code::unsupportedProtocol};
    }
    if (reader.readUInt8() != static_cast<std::uint8_t>(expected)) {
        throw Code{Code::unexpectedMessage};
    }
    const auto operation = agentHelperWireOperationFromRaw(reader.readUInt8());
    if (!operation) {
        throw Code{Code::unexpectedMessage};
    }
    const UUID requestID = reader.readUUID();
    const std::uint32_t payloadLength = reader.readUInt32();
    auto body = reader.readBytes(payloadLength);
    if (!reader.isAtEnd()) {
        throw Code{Code::malformedPayload};
    }
    return AgentHelperWireFrame{*operation, requestID, std::move(body)};
}

} // namespace

AgentHelperBytes AgentHelperWireCodec::encodeRequest(const AgentHelperWireRequest& request,
                                                     const UUID& requestID,
                                                     AgentHelperProtocolVersion version) const {
    const auto payload = requestPayloadCodec.encode(request);
    return encodeFrame(AgentHelperWireDirection::request, request.operation(), requestID, version, payload,
                       AgentHelperWireBudget::maximumRequestBytes, Code::requestTooLarge);
}

AgentHelperBytes AgentHelperWireCodec::encodeResponse(const AgentHelperWireResponse& response,
                                                      const UUID& requestID,
                                                      AgentHelperProtocolVersion version) const {
    const auto payload = responsePayloadCodec.encode(response);
    return encodeFrame(AgentHelperWireDirection::response, response.operation(), requestID, version, payload,
                       AgentHelperWireBudget::maximumResponseBytes, Code::responseTooLarge);
}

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
