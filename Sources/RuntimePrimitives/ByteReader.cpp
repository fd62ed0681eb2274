// Bounds-checked reads of binary layouts.
#include <RuntimePrimitives/ByteReader.hpp>
#include <string>

namespace orvella {
namespace {

void requireReadWidth(std::size_t width) {
    // A width above 8 would shift bytes out of the 64-bit result, and width 0 would read nothing.
    if (width < 1 || width > 8) {
        throw std::invalid_argument("field width " + std::to_string(width) + " is not 1 to 8 bytes");
    }
}

std::uint64_t bigEndianValue(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) {
        // Reads the most significant byte first: 01 02 gives 0x0102, which is 258.
        value = (value << 8) | byte;
    }
    return value;
}

} // namespace

std::span<const std::uint8_t> ByteReader::take(std::size_t count) {
    // Comparing with remaining() avoids computing position + count, and throwing before the update
    // leaves the position unchanged.
    if (count > remaining()) {
        throw ByteRangeError("read of " + std::to_string(count) + " bytes at " + std::to_string(position_) +
                             " passes the end at " + std::to_string(bytes_.size()));
    }
    const auto taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
}

std::uint64_t ByteReader::readBigEndian(std::size_t width) {
    requireReadWidth(width);
    return bigEndianValue(take(width));
}

std::uint64_t ByteReader::readLittleEndian(std::size_t width) {
    requireReadWidth(width);
    std::uint64_t value = 0;
    const auto bytes = take(width);
    // Reads from the last byte down to the first, so 01 02 gives 0x0201, which is 513. The test
    // i-- > 0 stops after index 0 without wrapping around.
    for (std::size_t i = width; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void ByteReader::seek(std::size_t position) {
    if (position > bytes_.size()) {
        throw ByteRangeError("position " + std::to_string(position) + " passes the end at " +
                             std::to_string(bytes_.size()));
    }
    position_ = position;
}

std::uint64_t bigEndianAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::size_t width) {
    requireReadWidth(width);
    // Checking offset first keeps bytes.size() - offset from wrapping, and comparing width with
    // the rest avoids an offset + width sum that could overflow.
    if (offset > bytes.size() || width > bytes.size() - offset) {
        throw ByteRangeError("field of " + std::to_string(width) + " bytes at " + std::to_string(offset) +
                             " passes the end at " + std::to_string(bytes.size()));
    }
    // The cast cannot lose a value here, because offset is at most bytes.size().
    return bigEndianValue(bytes.subspan(static_cast<std::size_t>(offset), width));
}

} // namespace orvella
