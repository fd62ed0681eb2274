// Known bytes in both byte orders, sized fields, and reads or writes past the end.
#include <RuntimePrimitives/ByteReader.hpp>
#include <RuntimePrimitives/ByteWriter.hpp>
#include <array>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each write appends in call order, and the reader then takes the same fields back in that order.
TEST(ByteReaderWriterTests, WritesAndReadsKnownBytesInBothOrders) {
    ByteWriter writer;
    writer.writeByte(0xAB);
    writer.writeBigEndian(std::uint16_t{0x0102});
    writer.writeBigEndian(std::uint32_t{0x03040506});
    writer.writeBigEndian(std::uint64_t{0x0708090A0B0C0D0E});
    writer.writeLittleEndian(std::uint16_t{0x0102});
    writer.writeLittleEndian(std::uint32_t{0x03040506});
    // Only the low three bytes are written, most significant first: 12 34 56.
    writer.writeBigEndian(0x123456, 3);
    writer.writeZeros(2);
    writer.writeBytes("ok");
    const Bytes expected{0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                         0x0E, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x12, 0x34, 0x56, 0x00, 0x00, 'o',  'k'};
    EXPECT_EQ(writer.bytes(), expected);

    // Each read advances the position, so after the last field the reader must sit exactly at the
    // end.
    ByteReader reader{expected};
    EXPECT_EQ(reader.readByte(), 0xAB);
    EXPECT_EQ(reader.readBigEndian<std::uint16_t>(), 0x0102);
    EXPECT_EQ(reader.readBigEndian<std::uint32_t>(), 0x03040506u);
    EXPECT_EQ(reader.readBigEndian<std::uint64_t>(), 0x0708090A0B0C0D0Eu);
    EXPECT_EQ(reader.readLittleEndian<std::uint16_t>(), 0x0102);
    EXPECT_EQ(reader.readLittleEndian<std::uint32_t>(), 0x03040506u);
    EXPECT_EQ(reader.readBigEndian(3), 0x123456u);
    reader.skip(2);
    const auto text = reader.readBytes(2);
    EXPECT_EQ(std::string(text.begin(), text.end()), "ok");
    EXPECT_TRUE(reader.isAtEnd());
    // Reads at an offset without a reader: 2 bytes from offset 1 give 0x0102.
    EXPECT_EQ(bigEndianAt(expected, 1, 2), 0x0102u);
}

// A refused read throws ByteRangeError and leaves the position at 1, so the 2-byte read that
// follows still gets 02 03. Asking for more than 8 bytes is an invalid argument, not a range
// error.
TEST(ByteReaderWriterTests, ReadingPastTheEndThrowsAndKeepsThePosition) {
    const Bytes bytes{1, 2, 3};
    ByteReader reader{bytes};
    reader.skip(1);
    EXPECT_THROW(reader.readBigEndian<std::uint32_t>(), ByteRangeError);
    EXPECT_THROW(reader.readBytes(3), ByteRangeError);
    EXPECT_THROW(reader.seek(4), ByteRangeError);
    EXPECT_EQ(reader.position(), 1u);
    EXPECT_EQ(reader.readBigEndian<std::uint16_t>(), 0x0203);
    EXPECT_THROW(reader.readByte(), ByteRangeError);
    EXPECT_THROW(reader.readBigEndian(9), std::invalid_argument);

    EXPECT_THROW(bigEndianAt(bytes, 2, 2), ByteRangeError);
    // An offset near the largest uint64 must not wrap round when the length is added.
    EXPECT_THROW(bigEndianAt(bytes, ~std::uint64_t{0}, 1), ByteRangeError);
}

TEST(ByteReaderWriterTests, AWriterWithALimitRefusesToGrowPastIt) {
    // A limit of 4 bytes in all; a write that would pass it is refused whole and appends nothing.
    ByteWriter writer{4};
    writer.writeBigEndian(std::uint16_t{0xBEEF});
    EXPECT_THROW(writer.writeBigEndian(std::uint32_t{1}), ByteRangeError);
    EXPECT_EQ(writer.size(), 2u); // nothing of the refused write
    writer.writeZeros(2);
    EXPECT_THROW(writer.writeByte(0), ByteRangeError);
    EXPECT_EQ(writer.bytes(), (Bytes{0xBE, 0xEF, 0, 0}));
}

} // namespace
} // namespace orvella
