#include <DomainModels/ThermalNotificationEvent.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(ThermalNotificationKind kind) {
    return rawValueIn(thermalNotificationKindRawValues, kind);
}

std::optional<ThermalNotificationKind> thermalNotificationKindFromRawValue(std::string_view raw) {
    return caseWithRawValue(thermalNotificationKindRawValues, raw);
}

ThermalNotificationEvent::ThermalNotificationEvent(std::string id, UUID episodeID,
                                                   ThermalNotificationKind kind, std::string reasonCode,
                                                   MonotonicInstant createdAt)
    : id_(text::prefixCharacters(id, maximumIDCharacters)), episodeID_(episodeID), kind_(kind),
      reasonCode_(text::prefixCharacters(reasonCode, maximumReasonCodeCharacters)), createdAt_(createdAt) {}

bool ThermalNotificationEvent::operator==(const ThermalNotificationEvent& other) const {
    return text::canonicallyEqual(id_, other.id_) && episodeID_ == other.episodeID_ && kind_ == other.kind_ &&
           text::canonicallyEqual(reasonCode_, other.reasonCode_) && createdAt_ == other.createdAt_;
}

void encodeValue(CodingValue& out, ThermalNotificationKind kind) {
    encodeValue(out, rawValue(kind));
}

ThermalNotificationKind decodeValue(const Decoder& in, As<ThermalNotificationKind>) {
    return decodeStringRawValue<ThermalNotificationKind>(in, "ThermalNotificationKind",
                                                         thermalNotificationKindFromRawValue);
}

void encodeValue(CodingValue& out, const ThermalNotificationEvent& event) {
    KeyedEncoder object(out);
    object.encode("id", event.id());
    object.encode("episodeID", event.episodeID());
    object.encode("kind", event.kind());
    object.encode("reasonCode", event.reasonCode());
    object.encode("createdAt", event.createdAt());
}

ThermalNotificationEvent decodeValue(const Decoder& in, As<ThermalNotificationEvent>) {
    const KeyedDecoder object(in);
    auto id = object.decode<std::string>("id");
    const auto episodeID = object.decode<UUID>("episodeID");
    const auto kind = object.decode<ThermalNotificationKind>("kind");
    auto reasonCode = object.decode<std::string>("reasonCode");
    const auto createdAt = object.decode<MonotonicInstant>("createdAt");
    return ThermalNotificationEvent(std::move(id), episodeID, kind, std::move(reasonCode), createdAt);
}

} // namespace orvella
