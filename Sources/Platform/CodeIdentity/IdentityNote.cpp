// Reading identity notes: from a descriptor, from an ELF file (bounded reads only) and from the loaded
// image of the running program.
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella {

std::optional<IdentityNote> IdentityNote::fromDescriptor(std::span<const std::byte> descriptor) {
    if (descriptor.empty() || descriptor.back() != std::byte{0}) {
        return std::nullopt;
    }
    // The trailing NUL is dropped, so splitting the rest at each NUL gives the entries without an
    // empty one at the end; a descriptor of only "\0" leaves no entries and so no identifier.
    const std::string_view text(reinterpret_cast<const char*>(descriptor.data()), descriptor.size() - 1);
    std::optional<std::string> identifier;
    std::optional<std::string> team;
    std::size_t start = 0;
    // The test is <= rather than < so that the last entry, which has no NUL after it once the
    // terminator is dropped, is still read. Example: "identifier=a\0team=b" yields "identifier=a",
    // then "team=b".
    while (start <= text.size()) {
        // When no further NUL follows, find gives npos, which min clamps to the text's end.
        const std::size_t end = std::min(text.find('\0', start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        // Returns false only for a key seen before. Entries with other keys, and the empty entries
        // between two NULs, pass without effect.
        const auto take = [&](std::string_view key, std::optional<std::string>& slot) {
            if (!entry.starts_with(key)) {
                return true;
            }
            if (slot) {
                return false; // a key named twice makes the note ambiguous
            }
            slot = std::string(entry.substr(key.size()));
            return true;
        };
        if (!take("identifier=", identifier) || !take("team=", team)) {
            return std::nullopt;
        }
        start = end + 1;
    }
    // An identifier is required and must not be empty, while a missing team becomes the empty
    // string.
    if (!identifier || identifier->empty()) {
        return std::nullopt;
    }
    return IdentityNote{*identifier, team.value_or("")};
}

namespace codeidentity {
namespace {

// Limits that keep a hostile file from making us read or allocate much.
constexpr std::uint64_t maximumSectionCount = 65535;
// Both bounds are checked in readRegion before any allocation, so a section that claims a larger
// size is refused instead of read.
constexpr std::uint64_t maximumNameTableSize = 1U << 20;
constexpr std::uint64_t maximumNoteSectionSize = 1U << 16;

class ByteOrder {
public:
    explicit ByteOrder(bool bigEndian) : bigEndian_(bigEndian) {}

    // Reads an unsigned integer of width bytes at offset. Example: bytes 01 02, little-endian,
    // reads 02 first and then 01, giving 0x0201. Nothing here checks bounds, so callers must keep
    // offset + width inside bytes.
    std::uint64_t read(std::span<const std::byte> bytes, std::size_t offset, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t index = 0; index < width; ++index) {
            const std::size_t at = bigEndian_ ? offset + index : offset + width - 1 - index;
            value = (value << 8) | static_cast<std::uint8_t>(bytes[at]);
        }
        return value;
    }

private:
    bool bigEndian_;
};

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    // Rounds up to a multiple. Example: alignUp(5, 4) = 8, and alignUp(8, 4) stays 8. The
    // alignment must be nonzero; callers pass only 4 or 8.
    return (value + alignment - 1) / alignment * alignment;
}

// Walks the notes of one note area; the first identity note found decides.
std::optional<IdentityNote> findInNotes(std::span<const std::byte> area, ByteOrder order,
                                        std::uint64_t alignment) {
    std::uint64_t position = 0;
    const std::uint64_t size = area.size();
    // Each note starts with a 12-byte header (name size, descriptor size, type), followed by the
    // name and the descriptor, each padded to the alignment.
    while (size - position >= 12) {
        const std::uint64_t nameSize = order.read(area, position, 4);
        const std::uint64_t descriptorSize = order.read(area, position + 4, 4);
        const std::uint64_t type = order.read(area, position + 8, 4);
        const std::uint64_t nameStart = position + 12;
        const std::uint64_t descriptorStart = nameStart + alignUp(nameSize, alignment);
        // Refuses the whole area once a note's padded name or its descriptor would run past the
        // end. The name also fits, since nameSize is at most its padded size.
        if (descriptorStart > size || descriptorSize > size - descriptorStart) {
            return std::nullopt;
        }
        const auto name = area.subspan(nameStart, nameSize);
        // The owner is compared including its terminating NUL, since a note's name size counts
        // that byte.
        const std::string_view owner(noteOwner, std::strlen(noteOwner) + 1);
        if (type == noteType && name.size() == owner.size() &&
            std::memcmp(name.data(), owner.data(), owner.size()) == 0) {
            // The first note of the right type and owner decides, even when its descriptor fails
            // to parse.
            return IdentityNote::fromDescriptor(area.subspan(descriptorStart, descriptorSize));
        }
        // If the padding after the last descriptor runs past the end, the walk stops with none.
        position = descriptorStart + alignUp(descriptorSize, alignment);
        if (position > size) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::uint64_t noteAlignment(std::uint64_t declared) {
    // Any declared alignment other than 8 (0, 1, 4, 16...) is taken as 4.
    return declared == 8 ? 8 : 4;
}

bool readExactly(int fd, std::uint64_t offset, std::span<std::byte> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t count =
            ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        // A read interrupted by a signal is retried. An error, or end of file (count 0) before the
        // span is full, gives false.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// A region of the file, read only when it lies wholly inside the file and is not larger than the limit.
std::optional<std::vector<std::byte>> readRegion(int fd, std::uint64_t fileSize, std::uint64_t offset,
                                                 std::uint64_t length, std::uint64_t limit) {
    // offset is compared with fileSize before fileSize - offset is computed, so the subtraction
    // cannot wrap.
    if (length > limit || offset > fileSize || length > fileSize - offset) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes(length);
    if (!readExactly(fd, offset, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

struct SectionHeader {
    std::uint64_t name;
    std::uint64_t type;
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t link;
    std::uint64_t alignment;
};

class ElfFile {
public:
    ElfFile(int fd, std::uint64_t fileSize, bool wide, ByteOrder order)
        : fd_(fd), fileSize_(fileSize), wide_(wide), order_(order) {}

    std::optional<SectionHeader> section(std::uint64_t tableOffset, std::uint64_t entrySize,
                                         std::uint64_t index) const {
        // An ELF64 section header is 64 bytes and an ELF32 one is 40; any larger entry size only
        // spaces the entries apart.
        const auto bytes = readRegion(fd_, fileSize_, tableOffset + index * entrySize, wide_ ? 64 : 40, 64);
        if (!bytes) {
            return std::nullopt;
        }
        const auto field = [&](std::size_t wideOffset, std::size_t narrowOffset, std::size_t wideWidth) {
            return wide_ ? order_.read(*bytes, wideOffset, wideWidth) : order_.read(*bytes, narrowOffset, 4);
        };
        // These are sh_name, sh_type, sh_offset, sh_size, sh_link and sh_addralign. In ELF32 every
        // field is 4 bytes, at offsets 0, 4, 16, 20, 24 and 32.
        return SectionHeader{field(0, 0, 4),   field(4, 4, 4),   field(24, 16, 8),
                             field(32, 20, 8), field(40, 24, 4), field(48, 32, 8)};
    }

    std::optional<std::vector<std::byte>> contents(const SectionHeader& header, std::uint64_t limit) const {
        return readRegion(fd_, fileSize_, header.offset, header.size, limit);
    }

private:
    int fd_;
    std::uint64_t fileSize_;
    bool wide_;
    ByteOrder order_;
};

} // namespace

std::optional<IdentityNote> readIdentityNote(int fd) {
    struct stat status {};
    // Only a regular file is read, so its st_size bounds every later read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    const auto header = readRegion(fd, fileSize, 0, 64, 64);
    // A file shorter than 64 bytes can still be a 32-bit ELF, whose header is 52 bytes.
    const auto smallHeader = header ? header : readRegion(fd, fileSize, 0, 52, 52);
    if (!smallHeader || std::memcmp(smallHeader->data(), ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    const auto& bytes = *smallHeader;
    const auto elfClass = static_cast<unsigned char>(bytes[EI_CLASS]);
    const auto encoding = static_cast<unsigned char>(bytes[EI_DATA]);
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
        (encoding != ELFDATA2LSB && encoding != ELFDATA2MSB)) {
        return std::nullopt;
    }
    const bool wide = elfClass == ELFCLASS64;
    if (wide && bytes.size() < 64) {
        return std::nullopt;
    }
    const ByteOrder order(encoding == ELFDATA2MSB);
    // These are e_shoff, e_shentsize, e_shnum and e_shstrndx, read at their ELF64 or ELF32 header
    // offsets.
    const std::uint64_t tableOffset = wide ? order.read(bytes, 0x28, 8) : order.read(bytes, 0x20, 4);
    const std::uint64_t entrySize = order.read(bytes, wide ? 0x3A : 0x2E, 2);
    std::uint64_t sectionCount = order.read(bytes, wide ? 0x3C : 0x30, 2);
    std::uint64_t nameTableIndex = order.read(bytes, wide ? 0x3E : 0x32, 2);
    // An offset of zero means the file has no section table.
    if (tableOffset == 0 || entrySize < (wide ? 64U : 40U) || entrySize > 4096) {
        return std::nullopt;
    }

    const ElfFile file(fd, fileSize, wide, order);
    // Large files keep the real count and name-table index in the first section header.
    if (sectionCount == 0 || nameTableIndex == SHN_XINDEX) {
        // In the first section header, sh_size holds the real section count and sh_link holds the
        // name-table index.
        const auto first = file.section(tableOffset, entrySize, 0);
        if (!first) {
            return std::nullopt;
        }
        if (sectionCount == 0) {
            sectionCount = first->size;
        }
        if (nameTableIndex == SHN_XINDEX) {
            nameTableIndex = first->link;
        }
    }
    // The product is at most 65535 * 4096, so it cannot overflow. Comparing it with fileSize
    // before subtracting keeps the whole table inside the file.
    if (sectionCount > maximumSectionCount || nameTableIndex >= sectionCount ||
        sectionCount * entrySize > fileSize || tableOffset > fileSize - sectionCount * entrySize) {
        return std::nullopt;
    }
    const auto nameTableHeader = file.section(tableOffset, entrySize, nameTableIndex);
    if (!nameTableHeader) {
        return std::nullopt;
    }
    const auto nameTable = file.contents(*nameTableHeader, maximumNameTableSize);
    if (!nameTable) {
        return std::nullopt;
    }
    const std::string_view names(reinterpret_cast<const char*>(nameTable->data()), nameTable->size());
    const std::string_view wanted(noteSectionName);

    for (std::uint64_t index = 0; index < sectionCount; ++index) {
        const auto section = file.section(tableOffset, entrySize, index);
        if (!section) {
            return std::nullopt;
        }
        // A section's name is an offset into the name table; an offset past the table's end is
        // skipped.
        if (section->type != SHT_NOTE || section->name >= names.size()) {
            continue;
        }
        const std::string_view rest = names.substr(section->name);
        const std::size_t end = rest.find('\0');
        // The name must end with a NUL inside the table, so a name cut off at the table's end
        // never matches.
        if (end == std::string_view::npos || rest.substr(0, end) != wanted) {
            continue;
        }
        const auto contents = file.contents(*section, maximumNoteSectionSize);
        if (!contents) {
            // A matching section that is too large or unreadable ends the search; later sections
            // are not tried.
            return std::nullopt;
        }
        return findInNotes(*contents, order, noteAlignment(section->alignment));
    }
    return std::nullopt;
}

std::optional<IdentityNote> readIdentityNote(const std::filesystem::path& executable) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from
    // becoming the controlling one; the fstat in the overload below refuses either.
    const posix::FileDescriptor fd(::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return std::nullopt;
    }
    return readIdentityNote(fd.get());
}

std::optional<IdentityNote> ownIdentityNote() {
    std::optional<IdentityNote> found;
    // The first object reported is the program itself; its note segments are mapped and trusted.
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* context) -> int {
            auto& result = *static_cast<std::optional<IdentityNote>*>(context);
            // Mapped notes are in this process's own byte order.
            const ByteOrder native(std::endian::native == std::endian::big);
            for (ElfW(Half) index = 0; index < info->dlpi_phnum && !result; ++index) {
                const auto& segment = info->dlpi_phdr[index];
                if (segment.p_type != PT_NOTE) {
                    continue;
                }
                // dlpi_addr is the load bias, so adding p_vaddr gives the segment's address at run
                // time.
                const auto* start = reinterpret_cast<const std::byte*>(info->dlpi_addr + segment.p_vaddr);
                result =
                    findInNotes(std::span(start, segment.p_memsz), native, noteAlignment(segment.p_align));
            }
            // Returning nonzero stops the iteration after the first object reported, so no shared
            // library's note is ever considered.
            return 1;
        },
        &found);
    return found;
}

} // namespace codeidentity
} // namespace orvella
