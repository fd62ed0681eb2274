// Keyed coding of records into JSON and binary property lists.
//
// A record is written as one keyed object whose keys are its field names. Each record type provides two
// free functions in its own namespace, used by both back-ends:
//
//     struct Reading {                       // example record
//         std::string name;
//         std::optional<double> celsius;     // absent optional: no key written
//         std::vector<std::uint64_t> ticks;  // lists are always written
//         CoolingProfile profile;            // enumeration without payload, by raw value
//     };
//
//     void encodeValue(CodingValue& out, const Reading& value) {
//         KeyedEncoder object(out);
//         object.encode("name", value.name);
//         object.encodeIfPresent("celsius", value.celsius);
//         object.encode("ticks", value.ticks);
//         object.encode("profile", value.profile);
//     }
//
//     Reading decodeValue(const Decoder& in, As<Reading>) {
//         KeyedDecoder object(in);                          // typeMismatch unless an object
//         return Reading{object.decode<std::string>("name"),       // keyNotFound / valueNotFound
//                        object.decodeIfPresent<double>("celsius"), // absent or null: no value
//                        object.decode<std::vector<std::uint64_t>>("ticks"),
//                        object.decode<CoolingProfile>("profile")};
//     }
//
// Enumerations without payload encode their raw value (encodeValue(out, std::string_view(raw)) or a number)
// and decode it with in.decode<std::string>() / decodeStringRawValue<Enum>(in, "Name", fromRaw); a value
// naming no case fails with in.invalidRawValue("Name", "String", raw) (dataCorrupted).
//
// Enumerations with payload are one-key objects {"caseName": {payload}}; unlabelled payloads use "_0":
//
//     encode:  KeyedEncoder object(out);
//              KeyedEncoder payload = object.nested("beginCoolNow");
//              payload.encode("duration", duration);
//
//     decode:  static constexpr std::array<std::string_view, 3> cases{"selectProfile", "beginCoolNow", ...};
//              KeyedDecoder object(in);
//              const std::size_t which = object.singleCase(cases); // exactly one case key, else typeMismatch
//              KeyedDecoder payload = object.nested(cases[which]);  // must be an object, {} for no payload
//              switch (which) {
//              case 1: return BeginCoolNow{payload.decode<CoolNowDuration>("duration")};
//              ...
//              }
//
// Tolerant decoders use object.decodeOr<T>(key, fallback) (absent or null) or
// object.decodeLenient<T>(key, fallback) (absent, null or not decodable). A record's own validation may throw
// its own error from decodeValue; it reaches the caller unchanged.
//
// Top level: encodeJSON(value) -> std::string, decodeJSON<T>(text); encodePropertyList(value) -> bytes,
// decodePropertyList<T>(bytes) (a binary property list is read in place, without a tree). Decoding failures
// throw DecodingError (kind, coding path, description); encoding failures throw EncodingError.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/DecodingError.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
