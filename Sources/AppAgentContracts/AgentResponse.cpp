// Keyed coding of the agent's responses.
#include <AppAgentContracts/AgentResponse.hpp>
#include <array>
#include <string_view>

namespace orvella {
namespace {

// As with requests, a name's position must equal its alternative's index in AgentResponse::Value,
// because encoding and decoding both go by that index.
constexpr std::array<std::string_view, 5> responseCaseNames{"dashboard", "health", "historyDeleted",
                                                            "intentResult", "failure"};
static_assert(std::variant_size_v<AgentResponse::Value> == responseCaseNames.size());

// Every payload sits under "_0" inside the case object. For example, a health reply codes as
// {"health": {"_0": {"protocolVersion": ..., "state": ..., "latestRevision": ...}}}.
struct ResponsePayloadWriter {
    KeyedEncoder& payload;
    void operator()(const AgentResponse::Dashboard& c) const { payload.encode("_0", c.snapshot); }
    void operator()(const AgentResponse::Health& c) const { payload.encode("_0", c.health); }
    void operator()(const AgentResponse::HistoryDeleted&) const {}
    void operator()(const AgentResponse::IntentResult& c) const { payload.encode("_0", c.result); }
    void operator()(const AgentResponse::Failure& c) const { payload.encode("_0", c.failure); }
};

} // namespace

void encodeValue(CodingValue& out, const AgentResponse& response) {
    KeyedEncoder encoder(out);
    KeyedEncoder payload = encoder.nested(responseCaseNames[response.value.index()]);
    std::visit(ResponsePayloadWriter{payload}, response.value);
}

AgentResponse decodeValue(const Decoder& in, As<AgentResponse>) {
    const KeyedDecoder decoder(in);
    const std::size_t index = decoder.singleCase(responseCaseNames);
    // The case's object is read even for historyDeleted, which takes nothing from it, so that case
    // still needs an object value.
    const KeyedDecoder payload = decoder.nested(responseCaseNames[index]);
    switch (index) {
    case 0:
        return AgentResponse::dashboard(payload.decode<DashboardSnapshot>("_0"));
    case 1:
        return AgentResponse::health(payload.decode<AgentHealth>("_0"));
    case 2:
        return AgentResponse::historyDeleted();
    case 3:
        return AgentResponse::intentResult(payload.decode<CoolingIntentResult>("_0"));
    // Serves index 4, failure. Its decoding goes through AgentFailure::received, so a message of
    // any length arrives uncut.
    default:
        return AgentResponse::failure(payload.decode<AgentFailure>("_0"));
    }
}

} // namespace orvella
