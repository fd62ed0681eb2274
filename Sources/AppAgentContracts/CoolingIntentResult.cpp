// Raw values of the intent rejections and keyed coding of intent results.
#include <AppAgentContracts/CoolingIntentResult.hpp>

namespace orvella {

// Reads the text paired with the case in coolingIntentRejectionCases; the same table serves both
// directions.
std::string_view rawValue(CoolingIntentRejection rejection) {
    return rawValueIn(coolingIntentRejectionCases, rejection);
}

// Returns no value for text that names no case, letter case included, so "StaleRevision" is not
// read as staleRevision.
std::optional<CoolingIntentRejection> coolingIntentRejectionFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingIntentRejectionCases, raw);
}

void encodeValue(CodingValue& out, CoolingIntentRejection rejection) {
    encodeValue(out, rawValue(rejection));
}

// Any text that coolingIntentRejectionFromRawValue does not map to a case makes decoding fail.
CoolingIntentRejection decodeValue(const Decoder& in, As<CoolingIntentRejection>) {
    return decodeStringRawValue<CoolingIntentRejection>(in, "CoolingIntentRejection",
                                                        coolingIntentRejectionFromRawValue);
}

namespace {

// Index 0 is accepted and index 1 is rejected, matching the order of CoolingIntentOutcome::Value.
constexpr std::array<std::string_view, 2> outcomeCaseNames{"accepted", "rejected"};
static_assert(std::variant_size_v<CoolingIntentOutcome::Value> == outcomeCaseNames.size());

} // namespace

// The nested object is always written, so accepted codes as {"accepted": {}}; only a rejection
// adds its reason.
void encodeValue(CodingValue& out, const CoolingIntentOutcome& outcome) {
    KeyedEncoder encoder(out);
    KeyedEncoder payload = encoder.nested(outcomeCaseNames[outcome.value.index()]);
    if (const auto* rejected = std::get_if<CoolingIntentOutcome::Rejected>(&outcome.value)) {
        payload.encode("reason", rejected->reason);
    }
}

CoolingIntentOutcome decodeValue(const Decoder& in, As<CoolingIntentOutcome>) {
    const KeyedDecoder decoder(in);
    const std::size_t index = decoder.singleCase(outcomeCaseNames);
    const KeyedDecoder payload = decoder.nested(outcomeCaseNames[index]);
    // The accepted object was still required above, although nothing is read from it.
    if (index == 0) {
        return CoolingIntentOutcome::accepted();
    }
    // Any index other than 0 can only be 1 here, the rejected case, whose reason is required.
    return CoolingIntentOutcome::rejected(payload.decode<CoolingIntentRejection>("reason"));
}

void encodeValue(CodingValue& out, const CoolingIntentResult& result) {
    KeyedEncoder encoder(out);
    encoder.encode("intentID", result.intentID);
    encoder.encode("outcome", result.outcome);
    encoder.encode("dashboardRevision", result.dashboardRevision);
    encoder.encode("controlState", result.controlState);
}

// Fields are read in their encoded order. controlState is decoded inside the designated
// initializers, which run in order, so it is still read last.
CoolingIntentResult decodeValue(const Decoder& in, As<CoolingIntentResult>) {
    const KeyedDecoder decoder(in);
    const auto intentID = decoder.decode<UUID>("intentID");
    auto outcome = decoder.decode<CoolingIntentOutcome>("outcome");
    const auto dashboardRevision = decoder.decode<std::uint64_t>("dashboardRevision");
    return CoolingIntentResult{.intentID = intentID,
                               .outcome = std::move(outcome),
                               .dashboardRevision = dashboardRevision,
                               .controlState = decoder.decode<CoolingControlState>("controlState")};
}

} // namespace orvella
