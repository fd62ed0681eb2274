// Whole-file writes.
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileWriting.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::posix {

namespace fs = std::filesystem;

// Each write may take fewer bytes than asked; the pointer and count move on by what was written,
// so 10 bytes written first as 6 leave 4 for the next call.
void writeAll(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0) {
            // Interrupted before writing anything: the same call is repeated with the pointer
            // unchanged.
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno, "cannot write");
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void writeAtomically(const fs::path& path, std::string_view bytes, const AtomicWriteOptions& options) {
    if (options.refuseNonRegularFile) {
        struct stat existing {};
        // lstat does not follow a link, so a link even to a regular file is refused; a missing
        // path fails lstat and is written normally.
        if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
            throwErrno(EEXIST, path.string() + " is not a regular file");
        }
    }
    const fs::path folder = path.parent_path();
    // The temporary file lies in the same folder, so the rename stays within one file system; for
    // "a/b.conf" it is "a/.b.conf.XXXXXX", whose X's mkostemp replaces in place through data().
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    FileDescriptor descriptor{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (!descriptor.valid()) {
        throwErrno(errno, "cannot write " + path.string());
    }
    try {
        if (options.permissions && ::fchmod(descriptor.get(), *options.permissions) != 0) {
            throwErrno(errno, "cannot write " + path.string());
        }
        writeAll(descriptor.get(), bytes.data(), bytes.size());
        if (options.durable && ::fsync(descriptor.get()) != 0) {
            throwErrno(errno, "cannot write " + path.string());
        }
        // Released before closing so that the descriptor's destructor never closes the number a
        // second time, even when close fails.
        if (::close(descriptor.release()) != 0) {
            throwErrno(errno, "cannot write " + path.string());
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            throwErrno(errno, "cannot write " + path.string());
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        // The temporary file has been unlinked, whatever that returned, and the original exception
        // goes on to the caller.
        throw;
    }
    // Flushing the folder makes the rename itself last.
    if (options.durable) {
        // The new content is in place either way; a folder that cannot be flushed is no failure.
        const FileDescriptor directory{
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (directory.valid()) {
            ::fsync(directory.get());
        }
    }
}

} // namespace orvella::posix
