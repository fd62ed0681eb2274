// Writing whole files: every byte of a buffer, and a file replaced in one step.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace orvella::posix {

// Writes every byte, retrying after interruptions and short writes; throws std::system_error.
void writeAll(int descriptor, const char* bytes, std::size_t count);

struct AtomicWriteOptions {
    // Set on the temporary file before anything is written; without it the file keeps the 0600 (less
    // the umask) it was made with.
    std::optional<mode_t> permissions = std::nullopt;
    // Flushes the file before it is moved into place and then its folder, so that neither the content
    // nor the rename is lost in a crash.
    bool durable = false;
    // Leaves a symbolic link or anything else than a regular file at the path alone (fails with EEXIST)
    // instead of replacing it.
    bool refuseNonRegularFile = false;
};

// Writes through a temporary file ".<name>.XXXXXX" in the same folder that is then renamed over the
// path, so readers see the old content or the new one, never a part. On failure the temporary file is
// removed and std::system_error is thrown with the errno of the failed call.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes,
                     const AtomicWriteOptions& options = {});

} // namespace orvella::posix
