// Building binary layouts: integers of either byte order and sized fields, up to an optional limit.
#pragma once

#include <RuntimePrimitives/ByteReader.hpp>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {

// Appends to a buffer it owns. A write that would grow it past the limit throws ByteRangeError and
// writes nothing, so a fixed-size structure cannot silently overflow.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t limit) : limit_(limit) {}

    void writeByte(std::uint8_t value) {
        reserveFor(1);
        bytes_.push_back(value);
    }
    template <std::unsigned_integral Integer> void writeBigEndian(Integer value) {
        writeBigEndian(value, sizeof(Integer));
    }
    template <std::unsigned_integral Integer> void writeLittleEndian(Integer value) {
        writeLittleEndian(value, sizeof(Integer));
    }
    // The low `width` (1 to 8) bytes of the value; other widths throw std::invalid_argument.
    void writeBigEndian(std::uint64_t value, std::size_t width);
    void writeLittleEndian(std::uint64_t value, std::size_t width);
    void writeBytes(std::span<const std::uint8_t> bytes);
    void writeBytes(std::string_view text);
    void writeZeros(std::size_t count);

    std::size_t size() const noexcept { return bytes_.size(); }
    void reserve(std::size_t count) { bytes_.reserve(count); }
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::vector<std::uint8_t> finish() && { return std::move(bytes_); }

private:
    void reserveFor(std::size_t count) const;

    std::vector<std::uint8_t> bytes_;
    std::size_t limit_ = std::numeric_limits<std::size_t>::max();
};

} // namespace orvella
