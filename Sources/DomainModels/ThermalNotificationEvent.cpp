/*
 * Gives ThermalNotificationKind its string form through thermalNotificationKindCases, and builds,
 * compares and codes ThermalNotificationEvent. decodeValue also goes through the constructor, so
 * id and reasonCode are cut to their limits whether they come from a caller or from stored data.
 */
#include <DomainModels/ThermalNotificationEvent.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(ThermalNotificationKind kind) {
    return rawValueIn(thermalNotificationKindCases, kind);
}

std::optional<ThermalNotificationKind> thermalNotificationKindFromRawValue(std::string_view raw) {
    return caseWithRawValue(thermalNotificationKindCases, raw);
}

// text::prefixCharacters keeps the leading part. For example, a 200-character id keeps its first
// 180 characters, while a 50-character reasonCode is kept whole. episodeID, kind and createdAt
// pass through unchanged.
ThermalNotificationEvent::ThermalNotificationEvent(Fields fields)
    : id_(text::prefixCharacters(fields.id, maximumIDCharacters)), episodeID_(fields.episodeID),
      kind_(fields.kind), reasonCode_(text::prefixCharacters(fields.reasonCode, maximumReasonCodeCharacters)),
      createdAt_(fields.createdAt) {}

// All five fields must match; the two texts compare through text::canonicallyEqual and the others
// exactly.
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

// Reads the keys in the order encodeValue writes them, then hands them to the constructor, which
// reapplies the 180 and 120 character cuts.
ThermalNotificationEvent decodeValue(const Decoder& in, As<ThermalNotificationEvent>) {
    const KeyedDecoder object(in);
    // Designated initializers are evaluated in order, so the keys are read in the order they are written.
    return ThermalNotificationEvent{ThermalNotificationEvent::Fields{
        .id = object.decode<std::string>("id"),
        .episodeID = object.decode<UUID>("episodeID"),
        .kind = object.decode<ThermalNotificationKind>("kind"),
        .reasonCode = object.decode<std::string>("reasonCode"),
        .createdAt = object.decode<MonotonicInstant>("createdAt"),
    }};
}

} // namespace orvella
