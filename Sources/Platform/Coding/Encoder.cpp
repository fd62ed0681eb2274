// Encoding of the field types into the document tree.
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

void encodeValue(CodingValue& out, bool value) {
    out = CodingValue(value);
}
// Narrower signed integers are widened to 64 bits without change of value, so every signed width
// builds the same node; an int8_t of -5 is stored as the int64_t -5.
void encodeValue(CodingValue& out, std::int8_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::int16_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::int32_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::int64_t value) {
    out = CodingValue(value);
}
// Where std::int64_t is long, long long is a distinct type, so it needs its own overload to avoid
// an ambiguous call.
void encodeValue(CodingValue& out, long long value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
// Unsigned widths up to 32 bits go into the signed node, since their largest value (4294967295)
// fits in an int64_t; only 64-bit unsigned values build an unsigned node.
void encodeValue(CodingValue& out, std::uint8_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::uint16_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::uint32_t value) {
    out = CodingValue(static_cast<std::int64_t>(value));
}
void encodeValue(CodingValue& out, std::uint64_t value) {
    out = CodingValue(value);
}
void encodeValue(CodingValue& out, unsigned long long value) {
    out = CodingValue(static_cast<std::uint64_t>(value));
}
void encodeValue(CodingValue& out, double value) {
    out = CodingValue(value);
}
void encodeValue(CodingValue& out, std::string_view value) {
    out.emplaceString(value);
}
void encodeValue(CodingValue& out, const std::string& value) {
    out.emplaceString(value);
}
void encodeValue(CodingValue& out, const char* value) {
    out.emplaceString(value);
}
// The identifier is stored as its string form, so the tree holds a plain string.
void encodeValue(CodingValue& out, const UUID& value) {
    out = CodingValue(value.uuidString());
}
// The date node holds seconds since the reference date; the JSON writer emits it as a bare real
// number.
void encodeValue(CodingValue& out, Date value) {
    out = CodingValue(PropertyListDate{value.timeIntervalSinceReferenceDate()});
}
void encodeValue(CodingValue& out, MonotonicInstant value) {
    out = CodingValue(value.rawValue());
}
void encodeValue(CodingValue& out, const std::vector<std::uint8_t>& value) {
    out = CodingValue(value);
}

KeyedEncoder::KeyedEncoder(CodingValue& target) : target_(&target) {
    // Most records have a handful of fields; larger ones grow once or twice.
    target.emplaceDictionary().reserve(4);
}

// The nested encoder points into the parent's entry list, and a later slot() may reallocate that
// list, which is why a nested encoder must be finished before the parent writes another key.
KeyedEncoder KeyedEncoder::nested(std::string_view key) {
    return KeyedEncoder(slot(key));
}

// Keys are appended without a duplicate check, so writing the same key twice leaves two entries.
CodingValue& KeyedEncoder::slot(std::string_view key) {
    auto& entries = target_->dictionary();
    entries.emplace_back(std::string(key), CodingValue());
    return entries.back().second;
}

} // namespace orvella
