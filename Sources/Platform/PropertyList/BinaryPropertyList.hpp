// Binary property lists ("bplist00"): our own reader and writer.
#pragma once

#include <Platform/PropertyList/PropertyListValue.hpp>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace orvella {

// Writes a document. Equal strings, numbers, dates and data are written once and shared; integers take the
// fewest bytes (16 for values above 2^63 - 1); reals are 8 bytes. Throws PropertyListError for a null,
// which the format cannot carry.
std::vector<std::uint8_t> writeBinaryPropertyList(const PropertyListValue& document);

// Reads a document. Every malformed input fails with PropertyListError: a bad header or trailer, offsets or
// object references out of range, cycles, counts beyond the data, nesting deeper than 512 levels, integers
// beyond 64 bits, non-string keys, and documents that shared objects would expand without bound (more
// values than references, or more than 64 MiB of text and data beyond four times the document's size).
PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes);

bool isBinaryPropertyList(std::span<const std::uint8_t> bytes);

// A document checked whole on construction, refused exactly as readBinaryPropertyList refuses it, and then
// read in place object by object, without building its tree: decoders read records straight from the
// bytes. Objects are named by their references; each accessor takes an object of the matching kind. The
// bytes must outlive the document.
class BinaryPropertyListDocument {
public:
    using Ref = std::uint64_t;

    explicit BinaryPropertyListDocument(std::span<const std::uint8_t> bytes);
    ~BinaryPropertyListDocument();
    BinaryPropertyListDocument(const BinaryPropertyListDocument&) = delete;
    BinaryPropertyListDocument& operator=(const BinaryPropertyListDocument&) = delete;

    Ref top() const;
    // The kind its tree would have: integers above 2^63 - 1 are unsignedInteger, every other one
    // signedInteger; there is no null.
    PropertyListValue::Kind kind(Ref object) const;

    bool boolean(Ref object) const;
    std::int64_t signedInteger(Ref object) const { return static_cast<std::int64_t>(integerBits(object)); }
    std::uint64_t unsignedInteger(Ref object) const { return integerBits(object); }
    double real(Ref object) const;
    PropertyListDate date(Ref object) const;
    // Valid as long as the document.
    std::string_view string(Ref object) const;
    std::span<const std::uint8_t> data(Ref object) const;

    // Elements of an array, entries of a dictionary.
    std::size_t count(Ref container) const;
    Ref element(Ref array, std::size_t index) const;
    Ref key(Ref dictionary, std::size_t index) const;
    Ref value(Ref dictionary, std::size_t index) const;

    // A container's references, found once for many reads: an array's elements, a dictionary's keys
    // followed by its values.
    struct Entries {
        std::uint64_t position = 0;
        std::size_t count = 0;
    };
    Entries entries(Ref container) const;
    Ref reference(const Entries& entries, std::size_t index) const;
    // Whether entries share a key; the tree keeps only the last of them, in its place.
    bool hasEqualKeys(Ref dictionary) const;

    // The object's tree as readBinaryPropertyList builds it: built on first request, kept as long as the
    // document.
    const PropertyListValue& tree(Ref object) const;

private:
    struct Storage;

    std::uint64_t integerBits(Ref object) const;

    std::unique_ptr<Storage> storage_;
};

} // namespace orvella
