// Building binary layouts.
#include <RuntimePrimitives/ByteWriter.hpp>
#include <string>

namespace orvella {
namespace {

// Both explicit-width writers call this first. A width of 0 would write nothing, and a width above
// 8 would shift the 64-bit value by 64 bits or more.
void requireWriteWidth(std::size_t width) {
    if (width < 1 || width > 8) {
        throw std::invalid_argument("field width " + std::to_string(width) + " is not 1 to 8 bytes");
    }
}

} // namespace

void ByteWriter::reserveFor(std::size_t count) const {
    // Compares against the room left instead of adding count to the size, so a huge count cannot
    // wrap the sum. With limit 10 and 8 bytes written, a count of 3 is more than the 2 left and
    // throws before anything is appended.
    if (count > limit_ - bytes_.size()) {
        throw ByteRangeError("write of " + std::to_string(count) + " bytes at " +
                             std::to_string(bytes_.size()) + " passes the limit of " +
                             std::to_string(limit_));
    }
}

void ByteWriter::writeBigEndian(std::uint64_t value, std::size_t width) {
    requireWriteWidth(width);
    reserveFor(width);
    // Counts i from width - 1 down to 0, so the most significant of the low width bytes comes
    // first: 0x1234 at width 2 gives 12 34.
    for (std::size_t i = width; i-- > 0;) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::writeLittleEndian(std::uint64_t value, std::size_t width) {
    requireWriteWidth(width);
    reserveFor(width);
    // Least significant byte first: 0x1234 at width 2 gives 34 12.
    for (std::size_t i = 0; i < width; ++i) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::writeBytes(std::span<const std::uint8_t> bytes) {
    reserveFor(bytes.size());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::writeBytes(std::string_view text) {
    reserveFor(text.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void ByteWriter::writeZeros(std::size_t count) {
    reserveFor(count);
    bytes_.insert(bytes_.end(), count, 0);
}

} // namespace orvella
