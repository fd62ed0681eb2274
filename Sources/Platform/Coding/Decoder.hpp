// Reading values out of a document tree, or out of a binary property list in place: Decoder (one value and
// its coding path), decodeValue overloads for the field types, and KeyedDecoder for records. A record provides, in its own namespace (found by
// argument-dependent lookup):
//
//     Record decodeValue(const Decoder& in, As<Record>);
//
// Failures throw DecodingError with the coding path of the failing value. See Coding.hpp for an example.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <Platform/Coding/Date.hpp>
#include <Platform/Coding/DecodingError.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

// One value of the document being decoded: a node of a tree, or an object of a binary property list read
// in place. Decoders of nested values point at their parent to rebuild the coding path only when a failure
// needs it, so a child must not outlive the decoder it came from.
class Decoder {
public:
    Decoder(const CodingValue& root, CodingFormat format)
        : value_(&root), kind_(root.kind()), format_(format) {}
    // The top object of a binary property list, read in place; the document must outlive the decoder.
    explicit Decoder(const BinaryPropertyListDocument& document)
        : document_(&document), object_(document.top()), kind_(document.kind(object_)),
          format_(CodingFormat::propertyList) {}

    // The value as a tree. Of a property list read in place it is built on first use and kept by the
    // document: the decoders here read kinds, scalars and members in place instead.
    const CodingValue& value() const { return value_ != nullptr ? *value_ : document_->tree(object_); }
    CodingValue::Kind kind() const { return kind_; }
    CodingFormat format() const { return format_; }
    bool isNull() const { return kind() == CodingValue::Kind::null; }

    template <class T> T decode() const;

    std::vector<std::string> codingPath() const;

    // The decoder of a member of this value (an object entry or an array element) held in its tree.
    Decoder member(std::string_view key, const CodingValue& value) const;
    Decoder element(std::size_t index, const CodingValue& value) const;
    // An array's elements, wherever it is held.
    std::size_t elementCount() const;
    Decoder element(std::size_t index) const;

    // A string's text, without a copy; valid as long as the document.
    std::string_view text() const {
        return value_ != nullptr ? std::string_view(value_->string()) : document_->string(object_);
    }

    [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;
    // "Expected to decode <type> but found <kind> instead.", or valueNotFound when the value is null.
    [[noreturn]] void typeMismatch(std::string_view expectedType) const;
    [[noreturn]] void dataCorrupted(std::string description) const;
    // A value of the right kind that names no case of an enumeration, as in "Cannot initialize
    // CoolingProfile from invalid String value Balanced".
    [[noreturn]] void invalidRawValue(std::string_view typeName, std::string_view rawType,
                                      std::string_view rawValue) const;

private:
    friend class KeyedDecoder;
    friend struct DecoderScalars;

    Decoder(const CodingValue* value, const BinaryPropertyListDocument* document,
            BinaryPropertyListDocument::Ref object, const Decoder* parent, std::string_view key,
            std::size_t index, bool isElement)
        : value_(value), document_(document), object_(object),
          kind_(value != nullptr ? value->kind() : document->kind(object)), parent_(parent), key_(key),
          index_(index), isElement_(isElement), format_(parent->format_) {}

    // The same value and place, read from its tree.
    Decoder fromTree() const;

    const CodingValue* value_ = nullptr;
    const BinaryPropertyListDocument* document_ = nullptr;
    BinaryPropertyListDocument::Ref object_ = 0;
    CodingValue::Kind kind_;
    const Decoder* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isElement_ = false;
    CodingFormat format_;
};

bool decodeValue(const Decoder& in, As<bool>);
std::int8_t decodeValue(const Decoder& in, As<std::int8_t>);
std::int16_t decodeValue(const Decoder& in, As<std::int16_t>);
std::int32_t decodeValue(const Decoder& in, As<std::int32_t>);
std::int64_t decodeValue(const Decoder& in, As<std::int64_t>);
std::uint8_t decodeValue(const Decoder& in, As<std::uint8_t>);
std::uint16_t decodeValue(const Decoder& in, As<std::uint16_t>);
std::uint32_t decodeValue(const Decoder& in, As<std::uint32_t>);
std::uint64_t decodeValue(const Decoder& in, As<std::uint64_t>);
// Any number; an integer is converted to the nearest double.
double decodeValue(const Decoder& in, As<double>);
std::string decodeValue(const Decoder& in, As<std::string>);
// The 36-character form in either letter case.
UUID decodeValue(const Decoder& in, As<UUID>);
Date decodeValue(const Decoder& in, As<Date>);
MonotonicInstant decodeValue(const Decoder& in, As<MonotonicInstant>);
std::vector<std::uint8_t> decodeValue(const Decoder& in, As<std::vector<std::uint8_t>>);

// An array whose elements all decode; the first failing element fails the whole list.
template <class T> std::vector<T> decodeValue(const Decoder& in, As<std::vector<T>>);

// One keyed object (a record, or the payload of an enumeration case). Keys it is not asked for are
// ignored. Lookups are fastest in the order the keys were written.
class KeyedDecoder {
public:
    // Fails with a type mismatch unless the value is an object (valueNotFound for null).
    explicit KeyedDecoder(const Decoder& object);

    const Decoder& decoder() const { return self_; }
    bool contains(std::string_view key) const { return lookup(key) != absent; }
    std::vector<std::string_view> allKeys() const;

    // A required field: keyNotFound when absent, valueNotFound for null.
    template <class T> T decode(std::string_view key) const { return required(key).template decode<T>(); }

    // An optional field: absent or null reads as no value; any other value must decode.
    template <class T> std::optional<T> decodeIfPresent(std::string_view key) const {
        const std::size_t entry = lookup(key);
        if (entry == absent) {
            return std::nullopt;
        }
        const Decoder member = memberAt(entry);
        if (member.isNull()) {
            return std::nullopt;
        }
        return member.template decode<T>();
    }

    // A field a tolerant decoder defaults when it is absent or null; any other value must decode.
    template <class T> T decodeOr(std::string_view key, T fallback) const {
        std::optional<T> value = decodeIfPresent<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    // A field a tolerant decoder defaults when it is absent, null or does not decode as T.
    template <class T> T decodeLenient(std::string_view key, T fallback) const {
        try {
            return decodeOr<T>(key, std::move(fallback));
        } catch (const DecodingError&) {
            return fallback;
        }
    }

    // The decoder of a required key's value (keyNotFound when absent).
    Decoder required(std::string_view key) const;

    // An enumeration with payload: the index in caseNames of the one key naming a case (other keys are
    // ignored). Zero or several such keys fail with a type mismatch "Invalid number of keys found,
    // expected one.".
    std::size_t singleCase(std::span<const std::string_view> caseNames) const;

    // The object under a required key (the payload of an enumeration case).
    KeyedDecoder nested(std::string_view key) const { return KeyedDecoder(required(key)); }

private:
    static constexpr std::size_t absent = static_cast<std::size_t>(-1);

    std::size_t lookup(std::string_view key) const;
    std::string_view keyAt(std::size_t entry) const;
    Decoder memberAt(std::size_t entry) const;

    // A property list read in place is read in place unless keys repeat: then from its tree, which keeps
    // the last of them.
    Decoder self_;
    std::size_t count_ = 0;
    BinaryPropertyListDocument::Entries entries_;
    mutable std::size_t cursor_ = 0;
};

template <class T> T Decoder::decode() const {
    return decodeValue(*this, As<T>{});
}

template <class T> std::vector<T> decodeValue(const Decoder& in, As<std::vector<T>>) {
    if (in.kind() != CodingValue::Kind::array) {
        in.typeMismatch("Array<Any>");
    }
    const std::size_t count = in.elementCount();
    std::vector<T> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(in.element(i).template decode<T>());
    }
    return list;
}

// Decodes an enumeration whose raw value is a string, with fromRaw returning std::optional<Enum>.
template <class Enum, class FromRaw>
Enum decodeStringRawValue(const Decoder& in, std::string_view typeName, FromRaw fromRaw) {
    if (in.kind() != CodingValue::Kind::string) {
        in.typeMismatch("String");
    }
    const std::string_view raw = in.text();
    std::optional<Enum> value = fromRaw(raw);
    if (!value) {
        in.invalidRawValue(typeName, "String", raw);
    }
    return *value;
}

} // namespace orvella
