// Decoding of the field types from a document tree or a property list read in place.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/PropertyList/Base64.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvella {

// The scalars of a value, wherever it is held.
struct DecoderScalars {
    // Each accessor reads the tree node when value_ is set and otherwise reads object_ in the
    // document. The decoders below check kind() before calling them.
    static bool boolean(const Decoder& in) {
        return in.value_ != nullptr ? in.value_->boolean() : in.document_->boolean(in.object_);
    }
    static std::int64_t signedInteger(const Decoder& in) {
        return in.value_ != nullptr ? in.value_->signedInteger() : in.document_->signedInteger(in.object_);
    }
    static std::uint64_t unsignedInteger(const Decoder& in) {
        return in.value_ != nullptr ? in.value_->unsignedInteger()
                                    : in.document_->unsignedInteger(in.object_);
    }
    static double real(const Decoder& in) {
        return in.value_ != nullptr ? in.value_->real() : in.document_->real(in.object_);
    }
    // Only JSON text can name a whole number its double does not hold.
    static bool realWasRounded(const Decoder& in) {
        // A property list read in place always answers false here; only a tree node can report
        // rounding.
        return in.value_ != nullptr && in.value_->realWasRounded();
    }
    static PropertyListDate date(const Decoder& in) {
        return in.value_ != nullptr ? in.value_->date() : in.document_->date(in.object_);
    }
    // The in-place bytes are copied out, so the result does not depend on the document's lifetime.
    static std::vector<std::uint8_t> data(const Decoder& in) {
        if (in.value_ != nullptr) {
            return in.value_->data();
        }
        const auto bytes = in.document_->data(in.object_);
        return {bytes.begin(), bytes.end()};
    }
};

namespace {

// All three number kinds read as "a number", so a mismatch message does not reveal how the number
// was stored.
const char* describe(CodingValue::Kind kind) {
    switch (kind) {
    case CodingValue::Kind::null:
        return "null";
    case CodingValue::Kind::boolean:
        return "a boolean";
    case CodingValue::Kind::signedInteger:
    case CodingValue::Kind::unsignedInteger:
    case CodingValue::Kind::real:
        return "a number";
    case CodingValue::Kind::date:
        return "a date";
    case CodingValue::Kind::string:
        return "a string";
    case CodingValue::Kind::data:
        return "data";
    case CodingValue::Kind::array:
        return "an array";
    case CodingValue::Kind::dictionary:
        return "a dictionary";
    }
    return "a value";
}

// Prints the value as it was read: integers exactly, and reals with %.17g so the printed double is
// the exact one. For example, 300 decoded as Int8 gives "Parsed number <300> does not fit in
// Int8.".
[[noreturn]] void doesNotFit(const Decoder& in, std::string_view typeName) {
    std::string text;
    switch (in.kind()) {
    case CodingValue::Kind::signedInteger:
        text = std::to_string(DecoderScalars::signedInteger(in));
        break;
    case CodingValue::Kind::unsignedInteger:
        text = std::to_string(DecoderScalars::unsignedInteger(in));
        break;
    default: {
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.17g", DecoderScalars::real(in));
        text.assign(buffer, static_cast<std::size_t>(length));
    }
    }
    in.dataCorrupted("Parsed number <" + text + "> does not fit in " + std::string(typeName) + ".");
}

[[noreturn]] void wasRounded(const Decoder& in, std::string_view typeName) {
    in.dataCorrupted("Parsed number is not an exact " + std::string(typeName) +
                     ": its text names a whole number that a real cannot hold.");
}

// Reads any integer form exactly. A real is accepted only when it is a whole number within range and its
// text named exactly that number, so no integer is rounded on its way in.
std::int64_t signedInteger(const Decoder& in, std::int64_t minimum, std::int64_t maximum,
                           std::string_view typeName) {
    // Every path ends either in a return or in a [[noreturn]] failure, so no case falls through.
    switch (in.kind()) {
    case CodingValue::Kind::signedInteger: {
        const std::int64_t number = DecoderScalars::signedInteger(in);
        if (number < minimum || number > maximum) {
            doesNotFit(in, typeName);
        }
        return number;
    }
    // A value held as an unsigned integer is rejected for every signed type, including Int64.
    case CodingValue::Kind::unsignedInteger:
        doesNotFit(in, typeName);
    // For example, 3.0 read as Int32 gives 3, while 3.5 and 1e20 both fail with dataCorrupted.
    case CodingValue::Kind::real: {
        if (DecoderScalars::realWasRounded(in)) {
            wasRounded(in, typeName);
        }
        const double number = DecoderScalars::real(in);
        // -2^63 is excluded: a decimal integer below it may have been rounded to exactly that double.
        if (!(number > -9223372036854775808.0 && number < 9223372036854775808.0) ||
            std::trunc(number) != number) {
            doesNotFit(in, typeName);
        }
        // The range check above makes this conversion defined; it cannot overflow.
        const auto whole = static_cast<std::int64_t>(number);
        if (whole < minimum || whole > maximum) {
            doesNotFit(in, typeName);
        }
        return whole;
    }
    default:
        // A null value is reported as valueNotFound rather than typeMismatch.
        in.typeMismatch(typeName);
    }
}

// Same rules as the signed reader, with an upper bound given by the target type.
std::uint64_t unsignedInteger(const Decoder& in, std::uint64_t maximum, std::string_view typeName) {
    switch (in.kind()) {
    case CodingValue::Kind::signedInteger: {
        const std::int64_t number = DecoderScalars::signedInteger(in);
        // A negative number is rejected before the cast. Otherwise -1 read as UInt8 would wrap to
        // a large value instead of failing.
        if (number < 0 || static_cast<std::uint64_t>(number) > maximum) {
            doesNotFit(in, typeName);
        }
        return static_cast<std::uint64_t>(number);
    }
    case CodingValue::Kind::unsignedInteger: {
        const std::uint64_t number = DecoderScalars::unsignedInteger(in);
        if (number > maximum) {
            doesNotFit(in, typeName);
        }
        return number;
    }
    case CodingValue::Kind::real: {
        if (DecoderScalars::realWasRounded(in)) {
            wasRounded(in, typeName);
        }
        const double number = DecoderScalars::real(in);
        // 2^64 is excluded because it does not fit in uint64. -0.0 passes the >= 0 test and
        // becomes 0. NaN fails the test.
        if (!(number >= 0.0 && number < 18446744073709551616.0) || std::trunc(number) != number) {
            doesNotFit(in, typeName);
        }
        const auto whole = static_cast<std::uint64_t>(number);
        if (whole > maximum) {
            doesNotFit(in, typeName);
        }
        return whole;
    }
    default:
        in.typeMismatch(typeName);
    }
}

// Field names are short: compared here a word at a time rather than through a library call per lookup.
bool sameName(std::string_view name, std::string_view key) {
    const std::size_t size = key.size();
    if (name.size() != size) {
        return false;
    }
    const char* left = name.data();
    const char* right = key.data();
    // For 8 to 16 bytes, the first eight and the last eight bytes together cover the whole name;
    // they overlap below 16. For example, size 10 compares bytes 0–7 and 2–9. memcpy avoids
    // unaligned loads.
    if (size >= 8 && size <= 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::uint64_t c;
        std::uint64_t d;
        std::memcpy(&a, left, 8);
        std::memcpy(&b, right, 8);
        std::memcpy(&c, left + size - 8, 8);
        std::memcpy(&d, right + size - 8, 8);
        return a == b && c == d;
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (left[i] != right[i]) {
                return false;
            }
        }
        return true;
    }
    // Names longer than 16 bytes go through memcmp.
    return std::memcmp(left, right, size) == 0;
}

} // namespace

// Walks the parent chain up to the root. The root has no parent and adds nothing. The list is then
// reversed into root-first order, so element 2 under key "ticks" gives {"ticks", "Index 2"}.
std::vector<std::string> Decoder::codingPath() const {
    std::vector<std::string> path;
    for (const Decoder* level = this; level->parent_ != nullptr; level = level->parent_) {
        path.push_back(level->isElement_ ? "Index " + std::to_string(level->index_)
                                         : std::string(level->key_));
    }
    return {path.rbegin(), path.rend()};
}

Decoder Decoder::member(std::string_view key, const CodingValue& value) const {
    // The key is kept as a view, not a copy, so its text must outlive the child decoder.
    return Decoder(&value, nullptr, 0, this, key, 0, false);
}

Decoder Decoder::element(std::size_t index, const CodingValue& value) const {
    return Decoder(&value, nullptr, 0, this, {}, index, true);
}

std::size_t Decoder::elementCount() const {
    return value_ != nullptr ? value_->array().size() : document_->count(object_);
}

// The index must be below elementCount(). A tree array is indexed directly; an in-place array
// resolves the element through the document.
Decoder Decoder::element(std::size_t index) const {
    if (value_ != nullptr) {
        return element(index, value_->array()[index]);
    }
    return Decoder(nullptr, document_, document_->element(object_, index), this, {}, index, true);
}

Decoder Decoder::fromTree() const {
    // The copy keeps the parent, key, index and format, so the coding path is unchanged. value()
    // builds the tree from the document.
    Decoder copy = *this;
    copy.value_ = &value();
    copy.document_ = nullptr;
    return copy;
}

// The coding path is built only here, when the failure is thrown.
void Decoder::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, codingPath(), std::move(description));
}

void Decoder::typeMismatch(std::string_view expectedType) const {
    // A null value gets valueNotFound, so a required field holding null fails differently from one
    // of the wrong kind.
    if (isNull()) {
        fail(DecodingError::Kind::valueNotFound,
             "Expected " + std::string(expectedType) + " value but found null instead.");
    }
    fail(DecodingError::Kind::typeMismatch,
         "Expected to decode " + std::string(expectedType) + " but found " + describe(kind()) + " instead.");
}

void Decoder::dataCorrupted(std::string description) const {
    fail(DecodingError::Kind::dataCorrupted, std::move(description));
}

void Decoder::invalidRawValue(std::string_view typeName, std::string_view rawType,
                              std::string_view rawValue) const {
    dataCorrupted("Cannot initialize " + std::string(typeName) + " from invalid " + std::string(rawType) +
                  " value " + std::string(rawValue));
}

bool decodeValue(const Decoder& in, As<bool>) {
    if (in.kind() != CodingValue::Kind::boolean) {
        in.typeMismatch("Bool");
    }
    return DecoderScalars::boolean(in);
}

std::int8_t decodeValue(const Decoder& in, As<std::int8_t>) {
    // The bounds passed in match the target type, so the narrowing cast never truncates.
    return static_cast<std::int8_t>(signedInteger(in, INT8_MIN, INT8_MAX, "Int8"));
}
std::int16_t decodeValue(const Decoder& in, As<std::int16_t>) {
    return static_cast<std::int16_t>(signedInteger(in, INT16_MIN, INT16_MAX, "Int16"));
}
std::int32_t decodeValue(const Decoder& in, As<std::int32_t>) {
    return static_cast<std::int32_t>(signedInteger(in, INT32_MIN, INT32_MAX, "Int32"));
}
std::int64_t decodeValue(const Decoder& in, As<std::int64_t>) {
    return signedInteger(in, INT64_MIN, INT64_MAX, "Int64");
}
std::uint8_t decodeValue(const Decoder& in, As<std::uint8_t>) {
    return static_cast<std::uint8_t>(unsignedInteger(in, UINT8_MAX, "UInt8"));
}
std::uint16_t decodeValue(const Decoder& in, As<std::uint16_t>) {
    return static_cast<std::uint16_t>(unsignedInteger(in, UINT16_MAX, "UInt16"));
}
std::uint32_t decodeValue(const Decoder& in, As<std::uint32_t>) {
    return static_cast<std::uint32_t>(unsignedInteger(in, UINT32_MAX, "UInt32"));
}
std::uint64_t decodeValue(const Decoder& in, As<std::uint64_t>) {
    return unsignedInteger(in, UINT64_MAX, "UInt64");
}

// Rounding is not checked here: an integer above 2^53 becomes the nearest double.
double decodeValue(const Decoder& in, As<double>) {
    switch (in.kind()) {
    case CodingValue::Kind::real:
        return DecoderScalars::real(in);
    case CodingValue::Kind::signedInteger:
        return static_cast<double>(DecoderScalars::signedInteger(in));
    case CodingValue::Kind::unsignedInteger:
        return static_cast<double>(DecoderScalars::unsignedInteger(in));
    default:
        in.typeMismatch("Double");
    }
}

std::string decodeValue(const Decoder& in, As<std::string>) {
    if (in.kind() != CodingValue::Kind::string) {
        in.typeMismatch("String");
    }
    // Copies the text, so the result outlives the document.
    return std::string(in.text());
}

UUID decodeValue(const Decoder& in, As<UUID>) {
    if (in.kind() != CodingValue::Kind::string) {
        in.typeMismatch("UUID");
    }
    // A string of the right kind that does not parse fails with dataCorrupted, not typeMismatch.
    std::optional<UUID> uuid = UUID::parse(in.text());
    if (!uuid) {
        in.dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    }
    return *uuid;
}

Date decodeValue(const Decoder& in, As<Date>) {
    const CodingValue::Kind kind = in.kind();
    // A property list requires its own date kind; a number there fails with typeMismatch.
    if (in.format() == CodingFormat::propertyList) {
        if (kind != CodingValue::Kind::date) {
            in.typeMismatch("Date");
        }
        return Date(DecoderScalars::date(in).secondsSinceReferenceDate);
    }
    // JSON keeps a date as its number of seconds since 2001.
    switch (kind) {
    case CodingValue::Kind::real:
    case CodingValue::Kind::signedInteger:
    case CodingValue::Kind::unsignedInteger:
        // Goes through the double decoder, so an integer 0 gives the reference date itself.
        return Date(in.decode<double>());
    case CodingValue::Kind::date:
        // A date node is accepted in JSON as well.
        return Date(DecoderScalars::date(in).secondsSinceReferenceDate);
    default:
        in.typeMismatch("Date");
    }
}

MonotonicInstant decodeValue(const Decoder& in, As<MonotonicInstant>) {
    // Uses the UInt64 rules and names "UInt64" in its errors.
    return MonotonicInstant(unsignedInteger(in, UINT64_MAX, "UInt64"));
}

std::vector<std::uint8_t> decodeValue(const Decoder& in, As<std::vector<std::uint8_t>>) {
    const CodingValue::Kind kind = in.kind();
    if (kind == CodingValue::Kind::data) {
        return DecoderScalars::data(in);
    }
    // A base64 string is accepted only for JSON; a string in a property list falls through to
    // typeMismatch.
    if (in.format() == CodingFormat::json && kind == CodingValue::Kind::string) {
        std::optional<std::vector<std::uint8_t>> bytes = base64Decode(in.text());
        if (!bytes) {
            in.dataCorrupted("Encountered Data is not valid Base64.");
        }
        return std::move(*bytes);
    }
    in.typeMismatch("Data");
}

// A non-object fails before any member is touched.
KeyedDecoder::KeyedDecoder(const Decoder& object) : self_(object) {
    if (object.kind() != CodingValue::Kind::dictionary) {
        object.typeMismatch("Dictionary<String, Any>");
    }
    // When an in-place object repeats keys, decoding switches to the tree, which keeps the last of
    // the equal keys. This keeps lookup's first match the only one.
    if (self_.document_ != nullptr && self_.document_->hasEqualKeys(self_.object_)) {
        self_ = self_.fromTree();
    }
    if (self_.document_ != nullptr) {
        entries_ = self_.document_->entries(self_.object_);
        count_ = entries_.count;
    } else {
        count_ = self_.value_->dictionary().size();
    }
}

// The first count_ references in entries_ are the keys.
std::string_view KeyedDecoder::keyAt(std::size_t entry) const {
    if (self_.document_ != nullptr) {
        return self_.document_->string(self_.document_->reference(entries_, entry));
    }
    return self_.value_->dictionary()[entry].first;
}

Decoder KeyedDecoder::memberAt(std::size_t entry) const {
    if (self_.document_ != nullptr) {
        // Value references follow the count_ key references, so entry i's value is at count_ + i.
        // The child points at self_, so it must not outlive this KeyedDecoder.
        return Decoder(nullptr, self_.document_, self_.document_->reference(entries_, count_ + entry), &self_,
                       keyAt(entry), 0, false);
    }
    const auto& member = self_.value_->dictionary()[entry];
    return self_.member(member.first, member.second);
}

// The views stay valid only as long as the document or tree holding the keys.
std::vector<std::string_view> KeyedDecoder::allKeys() const {
    std::vector<std::string_view> keys;
    keys.reserve(count_);
    for (std::size_t entry = 0; entry < count_; ++entry) {
        keys.push_back(keyAt(entry));
    }
    return keys;
}

std::size_t KeyedDecoder::lookup(std::string_view key) const {
    // Keys are unique here (trees keep the last of equal keys, and a property list read in place has none),
    // so the first match is the only one; start where the last lookup ended because records read their
    // keys in the order they wrote them.
    for (std::size_t step = 0; step < count_; ++step) {
        // Wraps past the end back to the start. For example, with 3 keys and cursor 2, the steps
        // visit entries 2, 0, 1.
        std::size_t entry = cursor_ + step;
        if (entry >= count_) {
            entry -= count_;
        }
        if (sameName(keyAt(entry), key)) {
            // After the last entry the cursor returns to 0. With keys written as name, celsius,
            // ticks, each lookup in that order matches at its first step.
            cursor_ = entry + 1 == count_ ? 0 : entry + 1;
            return entry;
        }
    }
    // Every entry was compared once without a match.
    return absent;
}

Decoder KeyedDecoder::required(std::string_view key) const {
    const std::size_t entry = lookup(key);
    if (entry == absent) {
        self_.fail(DecodingError::Kind::keyNotFound,
                   "No value associated with key \"" + std::string(key) + "\".");
    }
    return memberAt(entry);
}

std::size_t KeyedDecoder::singleCase(std::span<const std::string_view> caseNames) const {
    // found starts out of range and is returned only when exactly one key matched.
    std::size_t found = caseNames.size();
    std::size_t count = 0;
    // Every key is compared with every case name. A key that names no case is skipped, but two
    // case keys both count.
    for (std::size_t entry = 0; entry < count_; ++entry) {
        const std::string_view name = keyAt(entry);
        for (std::size_t i = 0; i < caseNames.size(); ++i) {
            if (name == caseNames[i]) {
                found = i;
                ++count;
                break;
            }
        }
    }
    // Zero matching keys fail the same way. {"beginCoolNow": {}} with the cases above returns 1.
    if (count != 1) {
        self_.fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    return found;
}

} // namespace orvella
