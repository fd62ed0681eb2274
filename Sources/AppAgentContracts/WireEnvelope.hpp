// One message of the app-agent link in either direction: the sender's protocol version, the request it
// belongs to and the payload (an AgentRequest from the app, an AgentResponse from the agent).
#pragma once

#include <AppAgentContracts/ProtocolVersion.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/UUID/UUID.hpp>

namespace orvella {

template <class Payload> struct WireEnvelope {
    ProtocolVersion version;
    // Fresh for every request; a reply carries the identifier of the request it answers.
    UUID requestID;
    Payload payload;

    friend bool operator==(const WireEnvelope&, const WireEnvelope&) = default;
};

// {"version": ..., "requestID": UUID text, "payload": ...}; every key is required.
template <class Payload> void encodeValue(CodingValue& out, const WireEnvelope<Payload>& envelope) {
    KeyedEncoder encoder(out);
    encoder.encode("version", envelope.version);
    encoder.encode("requestID", envelope.requestID);
    encoder.encode("payload", envelope.payload);
}

template <class Payload> WireEnvelope<Payload> decodeValue(const Decoder& in, As<WireEnvelope<Payload>>) {
    const KeyedDecoder decoder(in);
    auto version = decoder.decode<ProtocolVersion>("version");
    auto requestID = decoder.decode<UUID>("requestID");
    auto payload = decoder.decode<Payload>("payload");
    return WireEnvelope<Payload>{.version = version, .requestID = requestID, .payload = std::move(payload)};
}

} // namespace orvella
