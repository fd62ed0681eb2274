// Keyed coding of cooling intents: one key naming the case, holding the payload object.
#include <DomainModels/CoolingIntent.hpp>
#include <array>
#include <string_view>

namespace orvella {
namespace {

// Case names indexed by the variant's alternative index. Encoding picks the key through
// value.index() and decoding maps the key back to that index, so reordering either this array or
// the variant changes the keys that are written and read.
constexpr std::array<std::string_view, 8> intentCaseNames{
    "selectProfile", "saveCustomProfile", "selectCustomProfile", "deleteCustomProfile",
    "beginCoolNow",  "stopCoolNow",       "returnToAppleSystem", "stopMonitoringAndRestore"};
// Catches, at compile time, a case added to the variant without a name or a name without a case;
// it cannot catch two lists of equal length in different orders.
static_assert(std::variant_size_v<CoolingIntent::Value> == intentCaseNames.size());

// Writes the fields of the active alternative into the already created nested object; the three
// cases without payload write nothing and leave that object empty.
struct IntentPayloadWriter {
    KeyedEncoder& payload;
    void operator()(const CoolingIntent::SelectProfile& c) const { payload.encode("_0", c.profile); }
    void operator()(const CoolingIntent::SaveCustomProfile& c) const { payload.encode("_0", c.profile); }
    void operator()(const CoolingIntent::SelectCustomProfile& c) const { payload.encode("id", c.id); }
    void operator()(const CoolingIntent::DeleteCustomProfile& c) const { payload.encode("id", c.id); }
    void operator()(const CoolingIntent::BeginCoolNow& c) const { payload.encode("duration", c.duration); }
    void operator()(const CoolingIntent::StopCoolNow&) const {}
    void operator()(const CoolingIntent::ReturnToAppleSystem&) const {}
    void operator()(const CoolingIntent::StopMonitoringAndRestore&) const {}
};

} // namespace

void encodeValue(CodingValue& out, const CoolingIntent& intent) {
    KeyedEncoder encoder(out);
    // The nested object is made before visiting, so even a case without payload produces an object
    // under its key, e.g. stopCoolNow gives {"stopCoolNow": {}}.
    KeyedEncoder payload = encoder.nested(intentCaseNames[intent.value.index()]);
    std::visit(IntentPayloadWriter{payload}, intent.value);
}

CoolingIntent decodeValue(const Decoder& in, As<CoolingIntent>) {
    const KeyedDecoder decoder(in);
    // The returned index picks both the nested object below and the case of the switch.
    const std::size_t index = decoder.singleCase(intentCaseNames);
    // The case's value must be an object also for the cases without payload.
    const KeyedDecoder payload = decoder.nested(intentCaseNames[index]);
    // Cases follow the order of intentCaseNames, e.g. index 4 is "beginCoolNow" and reads
    // "duration"; the default stands for index 7, "stopMonitoringAndRestore".
    switch (index) {
    case 0:
        return CoolingIntent::selectProfile(payload.decode<CoolingProfile>("_0"));
    case 1:
        return CoolingIntent::saveCustomProfile(payload.decode<CustomCoolingProfile>("_0"));
    case 2:
        return CoolingIntent::selectCustomProfile(payload.decode<UUID>("id"));
    case 3:
        return CoolingIntent::deleteCustomProfile(payload.decode<UUID>("id"));
    case 4:
        return CoolingIntent::beginCoolNow(payload.decode<CoolNowDuration>("duration"));
    case 5:
        return CoolingIntent::stopCoolNow();
    case 6:
        return CoolingIntent::returnToAppleSystem();
    default:
        return CoolingIntent::stopMonitoringAndRestore();
    }
}

} // namespace orvella
