// Writing and strictly reading request payloads.
#include <AgentHelperIPC/AgentHelperRequestPayloadCodec.hpp>
#include <optional>

namespace orvella {
namespace {

// Reads fields in exactly the order encode writes them; numeric fields go through their types'
// validating constructors before a request is built.
AgentHelperWireRequest decodeRequestFields(AgentHelperWireOperation operation,
                                           AgentHelperWireReader& reader) {
    switch (operation) {
    case AgentHelperWireOperation::acquire: {
        // Acquire is two UUIDs and then the lease in nanoseconds, matching the three appends in
        // encode.
        const RequestID requestID{reader.readUUID()};
        const ClientInstanceID clientInstanceID{reader.readUUID()};
        const auto lease = LeaseDuration::validatingNanoseconds(reader.readUInt64());
        return AgentHelperWireRequest::acquire(AcquireSessionRequest{requestID, clientInstanceID, lease});
    }
    case AgentHelperWireOperation::update: {
        const SessionID sessionID{reader.readUUID()};
        const auto sequence = ControlSequence::validating(reader.readUInt64());
        const auto demand = NormalizedDemand::validating(reader.readUInt16());
        // The digest is a fixed run of ReasonDigest::byteCount bytes, with no length prefix.
        const auto digest = ReasonDigest::validating(reader.readByteSpan(ReasonDigest::byteCount));
        return AgentHelperWireRequest::update(ControlUpdateRequest{sessionID, sequence, demand, digest});
    }
    case AgentHelperWireOperation::restore: {
        // A flag byte: 0 means restore with no session, 1 means a session UUID follows, and any
        // other byte is a malformed payload.
        switch (reader.readUInt8()) {
        case 0:
            return AgentHelperWireRequest::restore(RestoreSystemControlRequest{std::nullopt});
        case 1:
            return AgentHelperWireRequest::restore(RestoreSystemControlRequest{SessionID{reader.readUUID()}});
        default:
            throwMalformedPayload();
        }
    }
    case AgentHelperWireOperation::release:
        return AgentHelperWireRequest::release(ReleaseSessionRequest{SessionID{reader.readUUID()}});
    // Health carries no fields and reads nothing from the payload.
    case AgentHelperWireOperation::health:
        return AgentHelperWireRequest::health();
    }
    // Reached only for an operation value outside the five named cases.
    throwMalformedPayload();
}

} // namespace

// Reserves largestPayloadBytes first so the appends do not grow the buffer, then delegates to the
// writer overload.
AgentHelperBytes AgentHelperRequestPayloadCodec::encode(const AgentHelperWireRequest& request) const {
    AgentHelperWireWriter writer;
    writer.reserve(largestPayloadBytes);
    encode(request, writer);
    return std::move(writer).finish();
}

// Writes only the payload, not the operation byte, which decode receives separately; a health
// request matches no branch and writes nothing.
void AgentHelperRequestPayloadCodec::encode(const AgentHelperWireRequest& request,
                                            AgentHelperWireWriter& writer) const {
    if (const auto* acquire = std::get_if<AgentHelperWireRequest::Acquire>(&request.value)) {
        writer.append(acquire->request.requestID.rawValue());
        writer.append(acquire->request.clientInstanceID.rawValue());
        writer.append(acquire->request.requestedLease.rawValue());
    } else if (const auto* update = std::get_if<AgentHelperWireRequest::Update>(&request.value)) {
        writer.append(update->request.sessionID.rawValue());
        writer.append(update->request.sequence.rawValue());
        writer.append(update->request.demand.rawValue());
        writer.appendBytes(update->request.reasonDigest.bytes());
    } else if (const auto* restore = std::get_if<AgentHelperWireRequest::Restore>(&request.value)) {
        // Writes the same flag byte that decodeRequestFields reads: 1 followed by the UUID, or 0
        // alone.
        if (restore->request.sessionID) {
            writer.appendByte(1);
            writer.append(restore->request.sessionID->rawValue());
        } else {
            writer.appendByte(0);
        }
    } else if (const auto* release = std::get_if<AgentHelperWireRequest::Release>(&request.value)) {
        writer.append(release->request.sessionID.rawValue());
    }
}

// The lambda fills decoded inside readWholePayload, so the dereference below relies on that call
// either running the lambda or throwing.
AgentHelperWireRequest AgentHelperRequestPayloadCodec::decode(AgentHelperWireOperation operation,
                                                              std::span<const std::uint8_t> payload) const {
    std::optional<AgentHelperWireRequest> decoded;
    readWholePayload(
        payload, [&](AgentHelperWireReader& reader) { decoded = decodeRequestFields(operation, reader); });
    return *std::move(decoded);
}

} // namespace orvella
