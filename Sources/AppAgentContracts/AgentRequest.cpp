// Keyed coding of the app's requests.
#include <AppAgentContracts/AgentRequest.hpp>
#include <array>
#include <string_view>

namespace orvella {
namespace {

// A name's position must equal its alternative's index in AgentRequest::Value. Encoding picks the
// key by value.index(), and decoding maps the position back through the switch below, so
// reordering either list swaps cases on the wire.
constexpr std::array<std::string_view, 4> requestCaseNames{"dashboard", "health", "deleteHistory",
                                                           "submitIntent"};
static_assert(std::variant_size_v<AgentRequest::Value> == requestCaseNames.size());

// Writes one case's fields into its nested object. Cases without fields write nothing, which
// leaves that object empty.
struct RequestPayloadWriter {
    KeyedEncoder& payload;
    void operator()(const AgentRequest::Dashboard& c) const {
        payload.encode("historyLimit", c.historyLimit);
    }
    void operator()(const AgentRequest::Health&) const {}
    void operator()(const AgentRequest::DeleteHistory&) const {}
    void operator()(const AgentRequest::SubmitIntent& c) const {
        payload.encode("intentID", c.intentID);
        payload.encode("expectedRevision", c.expectedRevision);
        payload.encode("intent", c.intent);
    }
};

} // namespace

void encodeValue(CodingValue& out, const AgentRequest& request) {
    KeyedEncoder encoder(out);
    // The nested object is made before the visit, so a health request still codes as {"health":
    // {}} rather than leaving the value out.
    KeyedEncoder payload = encoder.nested(requestCaseNames[request.value.index()]);
    std::visit(RequestPayloadWriter{payload}, request.value);
}

AgentRequest decodeValue(const Decoder& in, As<AgentRequest>) {
    const KeyedDecoder decoder(in);
    // The returned position indexes requestCaseNames and selects the switch case below.
    const std::size_t index = decoder.singleCase(requestCaseNames);
    // The case's value must be an object also for the cases without payload.
    const KeyedDecoder payload = decoder.nested(requestCaseNames[index]);
    switch (index) {
    case 0:
        // The limit is passed on as decoded, without clamping; a negative or very large value
        // reaches the record unchanged.
        return AgentRequest::dashboard(payload.decode<std::int64_t>("historyLimit"));
    case 1:
        return AgentRequest::health();
    case 2:
        return AgentRequest::deleteHistory();
    // Serves index 3, submitIntent, the only position left after 0 to 2. Its three fields are
    // decoded in the order they are encoded.
    default: {
        const auto intentID = payload.decode<UUID>("intentID");
        const auto expectedRevision = payload.decode<std::uint64_t>("expectedRevision");
        return AgentRequest::submitIntent(intentID, expectedRevision,
                                          payload.decode<CoolingIntent>("intent"));
    }
    }
}

} // namespace orvella
