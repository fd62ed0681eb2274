#include <Platform/IPC/IpcFrameReader.hpp>
#include <algorithm>
#include <gtest/gtest.h>
#include <variant>
#include <vector>

namespace orvella {
namespace {

IpcBytes frame(std::uint64_t callID, std::size_t bodyLength, std::uint8_t fill) {
    const auto header =
        IpcMessageHeader{static_cast<std::uint32_t>(bodyLength), callID, IpcMessageKind::call}.encoded();
    IpcBytes bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + bodyLength, fill);
    return bytes;
}

struct Read {
    std::vector<IpcFrameReader::Message> messages;
    // The room each read was offered.
    std::vector<std::size_t> offered;
};

// Feeds the stream in reads of at most `piece` bytes, as a socket that has that much waiting would.
Read readInPieces(IpcFrameReader& reader, const IpcBytes& stream, std::size_t piece) {
    Read read;
    for (std::size_t offset = 0; offset < stream.size();) {
        const auto buffer = reader.nextBuffer();
        read.offered.push_back(buffer.size());
        const std::size_t count = std::min({buffer.size(), piece, stream.size() - offset});
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
        offset += count;
        reader.commit(count);
        for (auto step = reader.next(); std::holds_alternative<IpcFrameReader::Message>(step);
             step = reader.next()) {
            read.messages.push_back(std::get<IpcFrameReader::Message>(std::move(step)));
        }
    }
    return read;
}

// Small messages come out of one read together; a body longer than the window is read into a buffer of its
// own and never past its end, so the message after it starts in the window again.
TEST(IpcFrameReader, TakesWhatOneReadBringsAndReadsLongBodiesToTheirEndOnly) {
    const std::size_t longBody = 3 * IpcFrameReader::windowBytes;
    struct Case {
        const char* name;
        std::size_t piece;
    };
    const std::vector<Case> cases{
        {"everything waiting at once", 1 << 20},
        {"a byte at a time", 1},
        {"cut mid-header and mid-body", 7},
        {"cut at the window's size", IpcFrameReader::windowBytes},
    };
    IpcBytes stream;
    for (const auto& part : {frame(1, 10, 'a'), frame(2, 0, 0), frame(3, 100, 'b'), frame(4, longBody, 'c'),
                             frame(5, 20, 'd')}) {
        stream.insert(stream.end(), part.begin(), part.end());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IpcFrameReader reader{1 << 20};
        const auto read = readInPieces(reader, stream, c.piece);
        ASSERT_EQ(read.messages.size(), 5u);
        const std::vector<std::pair<std::size_t, std::uint8_t>> expected{
            {10, 'a'}, {0, 0}, {100, 'b'}, {longBody, 'c'}, {20, 'd'}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(read.messages[i].header.callID, i + 1);
            EXPECT_EQ(read.messages[i].body, IpcBytes(expected[i].first, expected[i].second));
        }
        EXPECT_FALSE(reader.isMidMessage());
    }
    // With all of it waiting, the first read takes the three small messages and the long one's start.
    IpcFrameReader reader{1 << 20};
    const auto read = readInPieces(reader, stream, 1 << 20);
    EXPECT_EQ(read.offered.front(), IpcFrameReader::windowBytes);
    // The long body's reads end where it ends: the last one asks for exactly what is missing of it.
    const std::size_t firstReadOfLongBody =
        IpcFrameReader::windowBytes - 3 * IpcMessageHeader::size - 110 - IpcMessageHeader::size;
    std::size_t bodyReads = 0;
    for (std::size_t i = 1; i + 1 < read.offered.size(); ++i) {
        bodyReads += read.offered[i];
    }
    EXPECT_EQ(firstReadOfLongBody + bodyReads, longBody);
}

// A peer announces more than it sends: the cap refuses a body before any of it is made room for, and a
// body under the cap costs room for what arrived, not for what was announced.
TEST(IpcFrameReader, ChecksTheCapFirstAndMakesRoomOnlyForWhatArrives) {
    constexpr std::uint32_t cap = 8u << 20;
    IpcFrameReader refusing{cap};
    const auto tooLong = IpcMessageHeader{cap + 1, 42, IpcMessageKind::call}.encoded();
    auto buffer = refusing.nextBuffer();
    std::copy(tooLong.begin(), tooLong.end(), buffer.begin());
    refusing.commit(tooLong.size());
    const auto step = refusing.next();
    ASSERT_TRUE(std::holds_alternative<IpcFrameReader::BodyTooLarge>(step));
    EXPECT_EQ(std::get<IpcFrameReader::BodyTooLarge>(step).callID, 42u);

    IpcFrameReader reader{cap};
    const auto announced = frame(7, cap, 'x');
    buffer = reader.nextBuffer();
    std::copy_n(announced.begin(), buffer.size(), buffer.begin());
    reader.commit(buffer.size());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(reader.next()));
    EXPECT_TRUE(reader.isMidMessage());
    EXPECT_LE(reader.nextBuffer().size(), IpcFrameReader::firstBodyPiece);

    auto badKind = IpcMessageHeader{1, 1, IpcMessageKind::call}.encoded();
    badKind[12] = 9;
    IpcFrameReader malformed{cap};
    buffer = malformed.nextBuffer();
    std::copy(badKind.begin(), badKind.end(), buffer.begin());
    malformed.commit(badKind.size());
    EXPECT_TRUE(std::holds_alternative<IpcFrameReader::MalformedHeader>(malformed.next()));
}

} // namespace
} // namespace orvella
