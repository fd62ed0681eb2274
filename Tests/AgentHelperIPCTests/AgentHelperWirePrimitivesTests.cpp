/*
 * Checks the helper wire format's primitives. The writer emits integers with the most significant
 * byte first and UUIDs in the byte order of their text, and the reader reads the same bytes back.
 * A reader that runs past the end fails as a malformed payload without moving. Each
 * raw-byte-to-enum conversion accepts only its listed values, and a health snapshot's adapter
 * readiness follows its adapter profile.
 */
#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWirePrimitives.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// Passes only if the read throws the transport error with the malformedPayload case. A read that
// returns adds a failure, and an exception of another type is not caught here.
void expectMalformed(const std::function<void()>& read) {
    try {
        read();
        ADD_FAILURE() << "read succeeded";
    } catch (const AgentHelperTransportErrorCode& error) {
        EXPECT_EQ(error.errorCase(), AgentHelperTransportErrorCode::malformedPayload);
    }
}

TEST(AgentHelperWirePrimitivesTest, WritesBigEndianAndUUIDsInTextualOrder) {
    AgentHelperWireWriter writer;
    writer.appendByte(0xAB);
    writer.append(std::uint16_t{0x0102});
    writer.append(std::uint32_t{0x03040506});
    writer.append(std::uint64_t{0x0708090A0B0C0D0E});
    writer.append(*UUID::parse("F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F"));
    // 1 + 2 + 4 + 8 + 16 = 31 bytes. Each integer appears high byte first, and the UUID's 16 bytes
    // follow its hex digits from left to right.
    const AgentHelperBytes expected{0xAB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0C, 0x0D, 0x0E, 0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96,
                                    0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
    EXPECT_EQ(writer.bytes(), expected);

    AgentHelperWireReader reader{expected};
    EXPECT_EQ(reader.readUInt8(), 0xAB);
    EXPECT_EQ(reader.readUInt16(), 0x0102);
    EXPECT_EQ(reader.readUInt32(), 0x03040506u);
    EXPECT_EQ(reader.readUInt64(), 0x0708090A0B0C0D0Eu);
    EXPECT_EQ(reader.readUUID().uuidString(), "F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F");
    EXPECT_TRUE(reader.isAtEnd());
    // position counts the bytes consumed, so after all 31 are read it equals the buffer size.
    EXPECT_EQ(reader.position(), 31);
}

TEST(AgentHelperWirePrimitivesTest, AShortReadFailsAndKeepsThePosition) {
    const AgentHelperBytes seven{1, 2, 3, 4, 5, 6, 7};
    AgentHelperWireReader reader{seven};
    // Eight bytes are needed but only seven exist. The failed read leaves position at 0, so the
    // four-byte read that follows starts at the first byte.
    expectMalformed([&] { reader.readUInt64(); });
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(reader.readUInt32(), 0x01020304u);
    // Three bytes remain. A 16-byte UUID, a negative count and four bytes all fail, and none of
    // them moves position from 4.
    expectMalformed([&] { reader.readUUID(); });
    expectMalformed([&] { reader.readBytes(-1); });
    expectMalformed([&] { reader.readBytes(4); });
    EXPECT_EQ(reader.position(), 4);
    EXPECT_EQ(reader.readBytes(3), (AgentHelperBytes{5, 6, 7}));
    expectMalformed([&] { reader.readUInt8(); });
    // At the end, a zero-length read still succeeds and returns an empty result, while a one-byte
    // read fails.
    EXPECT_EQ(reader.readBytes(0), AgentHelperBytes{});
}

TEST(AgentHelperWireEnumerationsTest, OnlyTheListedBytesNameACase) {
    // Every byte value is tried. Operations accept only 1 through 5, health states 1 through 8,
    // and adapter profiles 0 and 1. An accepted operation converts back to the same byte.
    for (unsigned raw = 0; raw < 256; ++raw) {
        const auto byte = static_cast<std::uint8_t>(raw);
        const auto operation = agentHelperWireOperationFromRaw(byte);
        EXPECT_EQ(operation.has_value(), raw >= 1 && raw <= 5) << raw;
        if (operation) {
            EXPECT_EQ(rawValue(*operation), byte);
        }
        const auto state = agentHelperHealthStateFromRaw(byte);
        EXPECT_EQ(state.has_value(), raw >= 1 && raw <= 8) << raw;
        EXPECT_EQ(agentHelperAdapterProfileFromRaw(byte).has_value(), raw <= 1) << raw;
    }
    EXPECT_EQ(agentHelperHealthStateFromRaw(8), AgentHelperHealthState::hardwareFault);
    EXPECT_EQ(agentHelperAdapterProfileFromRaw(0), AgentHelperAdapterProfile::unavailable);

    // Only the adapter profile changes between the two checks, so it alone decides adapterReady
    // here.
    AgentHelperHealthSnapshot snapshot{AgentHelperProtocolVersion::current,
                                       AgentHelperHealthState::appleOwned, false, false,
                                       AgentHelperAdapterProfile::unavailable};
    EXPECT_FALSE(snapshot.adapterReady());
    snapshot.adapterProfile = AgentHelperAdapterProfile::mac165FanV1;
    EXPECT_TRUE(snapshot.adapterReady());
}

} // namespace
} // namespace orvella
