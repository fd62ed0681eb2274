// Known-answer bytes of the call structure and of the exchange headers.
#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <gtest/gtest.h>

namespace orvella::smc {
namespace {

// In a key-information request only the key bytes 0–3 and the command byte at 42 are nonzero;
// every other byte of the structure must stay zero.
TEST(SMCCallStructureTest, KeyInformationRequestHasOnlyKeyAndCommandSet) {
    const SMCCallStructure request{.key = fourCharCode("FNum"), .command = keyInformationCommand};
    CallBytes expected{};
    expected[0] = 0x6D; // "FNum" = 0x464E756D, least significant byte first
    expected[1] = 0x75;
    expected[2] = 0x4E;
    expected[3] = 0x46;
    expected[42] = 9;
    EXPECT_EQ(request.encoded(), expected);
}

// The size goes at offset 28, the write command 6 at 42, and the payload at 48.
TEST(SMCCallStructureTest, WriteOfATargetCarriesItsFloatBytes) {
    SMCCallStructure request{.key = fourCharCode("F1Tg"), .dataSize = 4, .command = writeCommand};
    request.data = {0x00, 0x40, 0x1C, 0x45}; // 2500.0f
    const auto bytes = request.encoded();
    EXPECT_EQ(bytes[28], 4);
    EXPECT_EQ(bytes[42], 6);
    EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[48], bytes[49], bytes[50], bytes[51]}),
              (std::array<std::uint8_t, 4>{0x00, 0x40, 0x1C, 0x45}));
    // Decoding the encoded bytes must give back an equal structure, including the payload.
    EXPECT_EQ(SMCCallStructure::decode(bytes), request);
}

TEST(SMCCallStructureTest, ReplyFieldsDecodeFromTheirOffsetsAndUnusedBytesAreIgnored) {
    CallBytes bytes{};
    // Every byte starts as 0xEE, and only the offsets that decode reads are then copied from a
    // clean encoding; any other offset that decode looked at would break the equality.
    bytes.fill(0xEE);
    const SMCCallStructure reply{.key = fourCharCode("F0Tg"),
                                 .dataSize = 4,
                                 .dataType = fourCharCode("flt "),
                                 .attributes = 0xD4,
                                 .result = 0x84,
                                 .command = 9,
                                 .data = {1, 2, 3}};
    const auto clean = reply.encoded();
    // Four-byte fields at 0, 28 and 32.
    for (const std::size_t offset : {0, 28, 32}) {
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[offset + i] = clean[offset + i];
        }
    }
    // Single bytes at 36, 40 and 42, followed by the 32 data bytes from 48 up to 79.
    bytes[36] = clean[36];
    bytes[40] = clean[40];
    bytes[42] = clean[42];
    for (std::size_t i = 48; i < 80; ++i) {
        bytes[i] = clean[i];
    }
    EXPECT_EQ(SMCCallStructure::decode(bytes), reply);
    // fourCharCode puts the first character in the most significant byte, so 'f' gives the 0x66 at
    // the top.
    EXPECT_EQ(fourCharCode("flt "), 0x666C7420u);
    EXPECT_EQ(fourCharCode("ui8 "), 0x75693820u);
    EXPECT_EQ(fourCharText(0x666C7420u), "flt ");
    // Text that is not four characters long gives 0 instead of a partial code.
    EXPECT_EQ(fourCharCode("FNu"), 0u);
}

TEST(SMCExchangeFrameTest, HeadersAreLittleEndianPairs) {
    const ExchangeRequestHeader request{callStructMethodSelector, 80};
    // Each header is two 32-bit words, each least significant byte first: here selector 2, then
    // length 80.
    EXPECT_EQ(request.encoded(), (ExchangeHeaderBytes{2, 0, 0, 0, 80, 0, 0, 0}));
    EXPECT_EQ(ExchangeRequestHeader::decode(request.encoded()), request);

    const ExchangeReplyHeader reply{returnBadArgument, 79};
    // The return code comes first and length 79 second, both with the least significant byte
    // first.
    EXPECT_EQ(reply.encoded(), (ExchangeHeaderBytes{0xC2, 0x02, 0x00, 0xE0, 79, 0, 0, 0}));
    EXPECT_EQ(ExchangeReplyHeader::decode(reply.encoded()), reply);
}

} // namespace
} // namespace orvella::smc
