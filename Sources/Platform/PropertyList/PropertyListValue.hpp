// The in-memory document tree shared by the property-list reader and writer and the keyed-coding layer:
// null (JSON only), Boolean, exact 64-bit integers, reals, dates, strings, data, arrays and dictionaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvella {

// A point in wall-clock time as a property list stores it: seconds since 2001-01-01 00:00:00 UTC.
struct PropertyListDate {
    double secondsSinceReferenceDate = 0;
    friend bool operator==(const PropertyListDate&, const PropertyListDate&) = default;
};

class PropertyListValue {
public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        signedInteger,   // any value that fits in a signed 64-bit integer
        unsignedInteger, // only values above 2^63 - 1, so each integer has one form
        real,
        date,
        string,
        data,
        array,
        dictionary
    };
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyListValue>;
    // Keys keep their insertion order (writers emit fields in declaration order); readers keep the last of
    // duplicate keys.
    using Dictionary = std::vector<std::pair<std::string, PropertyListValue>>;

    PropertyListValue() = default;
    PropertyListValue(std::nullptr_t) {}
    explicit PropertyListValue(bool value) : storage_(value) {}
    explicit PropertyListValue(std::int64_t value) : storage_(value) {}
    explicit PropertyListValue(std::uint64_t value);
    explicit PropertyListValue(double value) : storage_(Real{value}) {}
    // A real read from text that names a whole number the double does not hold exactly (such as
    // 9007199254740993.0): it still reads as a real, but never as an integer.
    static PropertyListValue roundedReal(double value) {
        PropertyListValue result;
        result.storage_ = Real{value, true};
        return result;
    }
    explicit PropertyListValue(PropertyListDate value) : storage_(value) {}
    explicit PropertyListValue(std::string value) : storage_(std::move(value)) {}
    explicit PropertyListValue(std::string_view value) : storage_(std::string(value)) {}
    explicit PropertyListValue(const char* value) : storage_(std::string(value)) {}
    explicit PropertyListValue(Data value) : storage_(std::move(value)) {}
    explicit PropertyListValue(Array value) : storage_(std::move(value)) {}
    explicit PropertyListValue(Dictionary value) : storage_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Accessors for the value of the kind the caller checked; a wrong kind throws std::bad_variant_access.
    bool boolean() const { return std::get<bool>(storage_); }
    std::int64_t signedInteger() const { return std::get<std::int64_t>(storage_); }
    std::uint64_t unsignedInteger() const { return std::get<std::uint64_t>(storage_); }
    double real() const { return std::get<Real>(storage_).value; }
    bool realWasRounded() const { return std::get<Real>(storage_).rounded; }
    PropertyListDate date() const { return std::get<PropertyListDate>(storage_); }
    const std::string& string() const { return std::get<std::string>(storage_); }
    const Data& data() const { return std::get<Data>(storage_); }
    const Array& array() const { return std::get<Array>(storage_); }
    Array& array() { return std::get<Array>(storage_); }
    const Dictionary& dictionary() const { return std::get<Dictionary>(storage_); }
    Dictionary& dictionary() { return std::get<Dictionary>(storage_); }

    // Replace the value in place, without a temporary node: what code filling a tree in order uses.
    Dictionary& emplaceDictionary() { return storage_.emplace<Dictionary>(); }
    // `count` null elements.
    Array& emplaceArray(std::size_t count) { return storage_.emplace<Array>(count); }
    void emplaceString(std::string_view text) { storage_.emplace<std::string>(text); }

    // The value under a key, or nullptr; the last of duplicate keys wins.
    const PropertyListValue* find(std::string_view key) const;

    friend bool operator==(const PropertyListValue&, const PropertyListValue&) = default;

private:
    struct Real {
        double value = 0;
        bool rounded = false;
        // Trees compare by value; how a real was read is not part of it.
        friend bool operator==(const Real& left, const Real& right) { return left.value == right.value; }
    };

    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, Real, PropertyListDate, std::string, Data,
                 Array, Dictionary>
        storage_;
};

// Keeps only the last entry of each key, in the position of that last entry.
void removeDuplicateKeys(PropertyListValue::Dictionary& dictionary);

// A document that cannot be read or written.
class PropertyListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvella
