/*
 * Checks the IPC wire formats. A 13-byte message header is encoded most significant byte first,
 * with its kind in the last byte. Error bodies must round-trip every field and refuse short,
 * longer or inconsistent input. IpcServiceName::make must accept only names of bounded length free
 * of dots in front, slashes, spaces and NULs.
 */
#include <Platform/IPC/IpcMessage.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella {
namespace {

TEST(IpcMessageHeader, EncodesBigEndianAndDecodesBack) {
    const IpcMessageHeader header{0x01020304u, 0x1112131415161718u, IpcMessageKind::error};
    const auto bytes = header.encoded();
    // The 32-bit and 64-bit fields each appear most significant byte first, and
    // IpcMessageKind::error encodes as 3 in the final byte.
    const std::array<std::uint8_t, IpcMessageHeader::size> expected{0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13,
                                                                    0x14, 0x15, 0x16, 0x17, 0x18, 0x03};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(IpcMessageHeader::decode(bytes), header);
}

TEST(IpcMessageHeader, RefusesUnknownKinds) {
    // Byte 12 is the kind byte; 0 and values from 4 up must make decode fail.
    for (const std::uint8_t kind : {0, 4, 0xFF}) {
        auto bytes = IpcMessageHeader{1, 1, IpcMessageKind::call}.encoded();
        bytes[12] = kind;
        EXPECT_EQ(IpcMessageHeader::decode(bytes), std::nullopt) << int{kind};
    }
}

TEST(IpcErrorBody, RoundTripsEveryField) {
    // The cases cover an empty domain and text, the most negative code, and a 70000-byte text,
    // longer than any 16-bit length could state.
    const std::vector<IpcError> errors{
        {"io.orvella.agent-helper-transport", 7, "session owned by another connection"},
        {"", std::numeric_limits<std::int64_t>::min(), ""},
        {"d", -1, std::string(70000, 'x')},
    };
    for (const auto& error : errors) {
        EXPECT_EQ(decodeIpcErrorBody(encodeIpcErrorBody(error)), error) << error.domain;
    }
}

TEST(IpcErrorBody, RefusesTruncatedOrTrailingBytes) {
    const auto body = encodeIpcErrorBody({"domain", 3, "text"});
    // Every proper prefix of the body must fail, the empty one included.
    for (std::size_t length = 0; length < body.size(); ++length) {
        EXPECT_EQ(decodeIpcErrorBody(std::span{body}.first(length)), std::nullopt) << length;
    }
    auto longer = body;
    longer.push_back(0);
    EXPECT_EQ(decodeIpcErrorBody(longer), std::nullopt);
    // A length that points past the end must not be trusted.
    auto lying = body;
    // The first byte belongs to the leading length, so 0xFF makes it claim far more bytes than
    // follow.
    lying[0] = 0xFF;
    EXPECT_EQ(decodeIpcErrorBody(lying), std::nullopt);
}

TEST(IpcServiceName, AcceptsOnlyNamesThatStayInTheSocketFolder) {
    struct Case {
        std::string name;
        bool valid;
    };
    // A name of 100 characters is accepted and one of 101 is refused, so 100 is the limit.
    const std::vector<Case> cases{
        {"io.orvella.dev.helper", true},
        {"agent_1-b", true},
        {"", false},
        {".hidden", false},
        {"..", false},
        {"a/b", false},
        {"../x", false},
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"sp ace", false},
        {std::string("nul\0x", 5), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IpcServiceName::make(c.name, IpcServiceScope::user).has_value(), c.valid) << c.name;
    }
}

} // namespace
} // namespace orvella
