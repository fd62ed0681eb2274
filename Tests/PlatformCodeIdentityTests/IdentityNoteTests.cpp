/*
 * Tests the identity note reader. It checks the parsing of note descriptors and the notes read
 * from real programs by path. It also reads damaged copies of the test helper executable. Each
 * damaged copy is loaded from an anonymous memory file through the descriptor overload, so no
 * damaged bytes are written to disk.
 */
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

// Copies each char as one byte, embedded NUL characters included, so descriptors keep their entry
// terminators.
std::vector<std::byte> bytesOf(std::string_view text) {
    std::vector<std::byte> bytes;
    for (const char character : text) {
        bytes.push_back(static_cast<std::byte>(character));
    }
    return bytes;
}

TEST(IdentityNote, DescriptorEntries) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view descriptor;
        std::optional<IdentityNote> expected;
    };
    // The expected results show the rules: entries are NUL-terminated key=value pairs in any
    // order. Unknown keys are skipped and a missing team gives an empty team. An unterminated
    // entry, a repeated key, or a missing or empty identifier gives no note.
    const Case cases[] = {
        {"identifier=tech.larkspan.orvella.agent\0team=AB12CD34EF\0"sv,
         IdentityNote{"tech.larkspan.orvella.agent", "AB12CD34EF"}},
        {"team=AB12CD34EF\0identifier=a.b\0"sv, IdentityNote{"a.b", "AB12CD34EF"}},
        {"identifier=a.b\0"sv, IdentityNote{"a.b", ""}},
        {"identifier=a.b\0future=1\0team=T\0"sv, IdentityNote{"a.b", "T"}},
        {"identifier=a.b\0team=T"sv, std::nullopt},           // last entry not terminated
        {"identifier=a.b\0identifier=c.d\0"sv, std::nullopt}, // ambiguous
        {"identifier=a.b\0team=T\0team=U\0"sv, std::nullopt}, // ambiguous
        {"identifier=\0team=T\0"sv, std::nullopt},            // no identifier
        {"team=T\0"sv, std::nullopt},
        {""sv, std::nullopt},
    };
    for (const auto& entry : cases) {
        const auto bytes = bytesOf(entry.descriptor);
        EXPECT_EQ(IdentityNote::fromDescriptor(bytes), entry.expected)
            << testing::PrintToString(entry.descriptor);
    }
}

TEST(IdentityNote, ProgramsReadTheNotesWrittenAtLinkTime) {
    // The test binary's own note carries the team set at build time, so the expected value comes
    // from the same macro.
    EXPECT_EQ(codeidentity::ownIdentityNote(),
              (IdentityNote{"tech.larkspan.orvella.identity-tests", ORVELLA_TEAM_IDENTIFIER}));
    EXPECT_EQ(codeidentity::readIdentityNote(std::filesystem::path(ORVELLA_IDENTITY_TEST_HELPER)),
              (IdentityNote{"tech.larkspan.orvella.testhelper", "TESTTEAM01"}));
    // A program without a note, a missing path and a directory all give no note rather than an
    // error.
    EXPECT_EQ(codeidentity::readIdentityNote(std::filesystem::path("/bin/sh")), std::nullopt);
    EXPECT_EQ(codeidentity::readIdentityNote(std::filesystem::path("/nonexistent/program")), std::nullopt);
    EXPECT_EQ(codeidentity::readIdentityNote(std::filesystem::path("/proc/self")), std::nullopt);
}

// Damaged copies of the helper, read through a memory file: the reader must stay inside the file (the
// sanitizer build catches any stray read) and never report a note it could not read whole.
class DamagedExecutable : public testing::Test {
protected:
    void SetUp() override {
        std::ifstream file(ORVELLA_IDENTITY_TEST_HELPER, std::ios::binary);
        // Reads the helper as chars and then copies them into bytes, because the tests damage and
        // compare std::byte buffers.
        const std::vector<char> raw{std::istreambuf_iterator<char>(file), {}};
        original_.resize(raw.size());
        std::memcpy(original_.data(), raw.data(), raw.size());
        // More than 64 bytes makes every offset that the header test damages exist, and makes each
        // truncation under 64 a real prefix.
        ASSERT_GT(original_.size(), 64U);
    }

    std::optional<IdentityNote> read(const std::vector<std::byte>& bytes) {
        const int fd = ::memfd_create("damaged-executable", MFD_CLOEXEC);
        // EXPECT is used instead of ASSERT because gtest ASSERT macros only work in functions that
        // return void.
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // The reader gets only the descriptor, so it can rely only on the bytes written just
        // before.
        auto note = codeidentity::readIdentityNote(fd);
        ::close(fd);
        return note;
    }

    std::size_t noteHeaderOffset() const {
        // The length is given explicitly because the embedded NUL would end the string early: 8
        // bytes of name plus 11 of "identifier=" make 19.
        const std::string_view marker("Orvella\0identifier=", 19);
        const auto* begin = reinterpret_cast<const char*>(original_.data());
        const auto found = std::search(begin, begin + original_.size(), marker.begin(), marker.end());
        EXPECT_NE(found, begin + original_.size());
        // The 12 bytes before the name are the three 32-bit words that the oversized-field test
        // overwrites at offsets 0, 4 and 8.
        return static_cast<std::size_t>(found - begin) - 12;
    }

    void putWord(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value) {
        // memcpy writes in host byte order and allows an unaligned offset.
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }

    std::vector<std::byte> original_;
};

TEST_F(DamagedExecutable, TruncatedFilesHaveNoNote) {
    // The undamaged copy must give a note, so each later empty result comes from the truncation
    // alone.
    ASSERT_TRUE(read(original_));
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{4}, std::size_t{16}, std::size_t{52}, std::size_t{63}, std::size_t{64},
          original_.size() / 2, original_.size() - 1}) {
        // The cast turns the length into the iterator's signed difference type.
        const std::vector<std::byte> truncated(original_.begin(),
                                               original_.begin() + static_cast<long>(length));
        EXPECT_EQ(read(truncated), std::nullopt) << "length " << length;
    }
}

TEST_F(DamagedExecutable, EveryHeaderByteSetToExtremesStaysInBounds) {
    // Each of bytes 16 through 63 is set in turn to zero, 0x7F and 0xFF, one change per copy.
    for (std::size_t offset = 16; offset < 64; ++offset) {
        for (const auto value : {std::byte{0x00}, std::byte{0x7F}, std::byte{0xFF}}) {
            auto damaged = original_;
            damaged[offset] = value;
            const auto note = read(damaged);
            // Some changes still leave a readable file; any note that comes back must be the
            // helper's real one, not bytes read from the wrong place.
            if (note) {
                EXPECT_EQ(note->identifier, "tech.larkspan.orvella.testhelper");
            }
        }
    }
}

TEST_F(DamagedExecutable, OversizedNoteFieldsAreRefused) {
    const std::size_t header = noteHeaderOffset();
    const struct {
        std::size_t field;
        std::uint32_t value;
    } cases[] = {{0, 0xFFFFFFF0U}, {4, 0xFFFFFFF0U}, {0, 7}, {4, 3}, {8, 2}};
    for (const auto& entry : cases) {
        auto damaged = original_;
        putWord(damaged, header + entry.field, entry.value);
        EXPECT_EQ(read(damaged), std::nullopt) << "field " << entry.field << " = " << entry.value;
    }
}

} // namespace
} // namespace orvella
