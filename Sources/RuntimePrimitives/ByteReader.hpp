// Bounds-checked reading of binary layouts: integers of either byte order and sized fields.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace orvella {

// A read or write beyond the end of its buffer (or its limit).
class ByteRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Reads forward through a buffer it does not own. A read that would pass the end throws ByteRangeError
// and leaves the position where it was.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::uint8_t readByte() { return take(1)[0]; }

    template <std::unsigned_integral Integer> Integer readBigEndian() {
        return static_cast<Integer>(readBigEndian(sizeof(Integer)));
    }
    template <std::unsigned_integral Integer> Integer readLittleEndian() {
        return static_cast<Integer>(readLittleEndian(sizeof(Integer)));
    }
    // A field of 1 to 8 bytes (binary formats that choose the width per value); other widths throw
    // std::invalid_argument.
    std::uint64_t readBigEndian(std::size_t width);
    std::uint64_t readLittleEndian(std::size_t width);

    // The next `count` bytes, inside the reader's buffer.
    std::span<const std::uint8_t> readBytes(std::size_t count) { return take(count); }
    void skip(std::size_t count) { take(count); }
    // Moves to an absolute position; the end itself is allowed.
    void seek(std::size_t position);

    std::size_t position() const noexcept { return position_; }
    std::size_t remaining() const noexcept { return bytes_.size() - position_; }
    bool isAtEnd() const noexcept { return position_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The unsigned value of `width` (1 to 8) big-endian bytes at `offset` of `bytes`; throws ByteRangeError
// when they do not all lie inside. For formats read by offset rather than in order.
std::uint64_t bigEndianAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::size_t width);

} // namespace orvella
