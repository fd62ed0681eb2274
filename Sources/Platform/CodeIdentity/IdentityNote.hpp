// The identity a program carries in its ELF note ".note.orvella.identity" (written at link time by
// orvella_identity_note): its identifier and its team identifier.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace orvella {

struct IdentityNote {
    std::string identifier;
    // Empty when the program was built without a team.
    std::string teamIdentifier;

    bool operator==(const IdentityNote&) const = default;

    // The note's descriptor: NUL-terminated "identifier=..." and "team=..." entries. No value when the
    // descriptor is malformed, names a key twice or has no identifier.
    static std::optional<IdentityNote> fromDescriptor(std::span<const std::byte> descriptor);
};

namespace codeidentity {

inline constexpr const char* noteSectionName = ".note.orvella.identity";
inline constexpr const char* noteOwner = "Orvella";
inline constexpr unsigned noteType = 1;

// The note of the ELF file open on fd, read with bounded reads; no value when the file is not ELF, has
// no such note or is malformed anywhere on the way to it.
std::optional<IdentityNote> readIdentityNote(int fd);
std::optional<IdentityNote> readIdentityNote(const std::filesystem::path& executable);

// The running program's own note, read from its loaded image; no value when it was linked without one.
std::optional<IdentityNote> ownIdentityNote();

} // namespace codeidentity
} // namespace orvella
