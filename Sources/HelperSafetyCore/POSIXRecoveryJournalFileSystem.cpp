// No-follow opens, metadata checks on the open descriptor, exact-size reads and flushed writes.
#include <HelperSafetyCore/POSIXRecoveryJournalFileSystem.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {
namespace {

using Operation = RecoveryJournalFileOperation;
using Error = RecoveryJournalFileSystemError;

// Turns a failed system call into the journal's error carrying the step and errno; every caller
// passes errno straight after the failing call, before another call can overwrite it.
[[noreturn]] void fail(Operation operation, int code) {
    throw Error::systemCall(operation, code);
}

// Inspects the open descriptor rather than the path, so the file checked is the very file read
// next; the checks run as stat, regular file, private metadata, non-negative size, size limit, and
// the size returned is what the read must match.
std::size_t validatedSize(int descriptor, std::int64_t maximumByteCount) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        fail(Operation::inspectFile, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw Error::of(Error::notRegularFile);
    }
    // One hard link refuses a file also reachable under a second name; mode 0600 passes, while
    // 0640 fails because 0640 & 0077 is 040.
    if (status.st_uid != ::geteuid() || status.st_nlink != 1 || (status.st_mode & 0077) != 0) {
        throw Error::of(Error::insecureFileMetadata);
    }
    if (status.st_size < 0) {
        throw Error::of(Error::truncatedRead);
    }
    // A size equal to the maximum is accepted; with a maximum of 100, a size of 101 throws
    // recordTooLarge carrying 101 and 100.
    if (status.st_size > maximumByteCount) {
        throw Error::recordTooLargeOf(status.st_size, maximumByteCount);
    }
    return static_cast<std::size_t>(status.st_size);
}

// Loops because read may return fewer bytes than asked: EINTR retries, and end of file before
// byteCount bytes ends the loop and throws truncatedRead; a byteCount of zero returns an empty
// buffer without reading.
std::vector<std::uint8_t> readData(int descriptor, std::size_t byteCount) {
    std::vector<std::uint8_t> buffer(byteCount);
    std::size_t filled = 0;
    while (filled < byteCount) {
        const ssize_t count = ::read(descriptor, buffer.data() + filled, byteCount - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(Operation::readFile, errno);
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    if (filled < byteCount) {
        throw Error::of(Error::truncatedRead);
    }
    return buffer;
}

// Reads one more byte past the size fstat reported: end of file means the data matched that size,
// a byte means the file grew meanwhile, and EINTR tries again.
void requireEndOfFile(int descriptor) {
    std::uint8_t extra = 0;
    for (;;) {
        const ssize_t count = ::read(descriptor, &extra, 1);
        if (count == 0) {
            return;
        }
        if (count > 0) {
            throw Error::of(Error::changedDuringRead);
        }
        if (errno != EINTR) {
            fail(Operation::readFile, errno);
        }
    }
}

// The same short-count loop for writes; a zero-byte write would loop forever, so it throws
// zeroLengthWrite, and every write error is reported as writeTemporary whatever file is written.
void writeCompletely(int descriptor, std::span<const std::uint8_t> buffer) {
    std::size_t written = 0;
    while (written < buffer.size()) {
        const ssize_t count = ::write(descriptor, buffer.data() + written, buffer.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(Operation::writeTemporary, errno);
        }
        if (count == 0) {
            throw Error::of(Error::zeroLengthWrite);
        }
        written += static_cast<std::size_t>(count);
    }
}

// Opens read-only without following a final symlink and fsyncs; open and fsync failures both
// report the caller's operation.
void synchronize(const std::filesystem::path& path, int extraFlags, Operation operation) {
    const posix::FileDescriptor descriptor{
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | extraFlags)};
    if (!descriptor.valid()) {
        fail(operation, errno);
    }
    if (::fsync(descriptor.get()) != 0) {
        fail(operation, errno);
    }
}

} // namespace

// A missing path is the only open failure that yields no value; any other, including ELOOP for a
// symlink under O_NOFOLLOW, throws openForRead.
std::optional<std::vector<std::uint8_t>>
POSIXRecoveryJournalFileSystem::readFile(const std::filesystem::path& path, std::int64_t maximumByteCount) {
    // Non-blocking, so that a FIFO at the path is refused by the type check instead of hanging the open;
    // reads of a regular file ignore the flag.
    const posix::FileDescriptor descriptor{
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (!descriptor.valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail(Operation::openForRead, errno);
    }
    // Size first, then exactly that many bytes, then end of file, so a file either shorter or
    // longer than its reported size is refused.
    const std::size_t size = validatedSize(descriptor.get(), maximumByteCount);
    std::vector<std::uint8_t> bytes = readData(descriptor.get(), size);
    requireEndOfFile(descriptor.get());
    return bytes;
}

// O_EXCL makes an existing file or symlink at the path an error instead of overwriting it; mode
// 0600 fits the private-file check that readFile applies, and the umask can only narrow it.
void POSIXRecoveryJournalFileSystem::writeNewFile(std::span<const std::uint8_t> data,
                                                  const std::filesystem::path& path) {
    posix::FileDescriptor descriptor{
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR)};
    if (!descriptor.valid()) {
        fail(Operation::createTemporary, errno);
    }
    writeCompletely(descriptor.get(), data);
    // On Linux the descriptor is released even when close reports an interruption.
    if (::close(descriptor.release()) != 0 && errno != EINTR) {
        // Reached only for close errors other than EINTR; the descriptor has already left the
        // wrapper, so it is not closed a second time.
        fail(Operation::closeFile, errno);
    }
}

// O_NONBLOCK for the same reason as in readFile: a FIFO at the path must not block the open.
void POSIXRecoveryJournalFileSystem::synchronizeFile(const std::filesystem::path& path) {
    synchronize(path, O_NONBLOCK, Operation::synchronizeTemporary);
}

// rename swaps the entry in one step, so a reader sees the old record or the new one, never a mix;
// note that destination comes first here but second in rename.
void POSIXRecoveryJournalFileSystem::replaceItem(const std::filesystem::path& destination,
                                                 const std::filesystem::path& source) {
    if (::rename(source.c_str(), destination.c_str()) != 0) {
        fail(Operation::replaceRecord, errno);
    }
}

// O_DIRECTORY refuses anything but a directory; syncing the parent makes a completed rename
// durable.
void POSIXRecoveryJournalFileSystem::synchronizeDirectory(const std::filesystem::path& path) {
    synchronize(path, O_DIRECTORY, Operation::synchronizeParent);
}

// ENOENT counts as success, so removing twice, or removing a file never created, does not throw.
void POSIXRecoveryJournalFileSystem::removeFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        fail(Operation::removeTemporary, errno);
    }
}

} // namespace orvella
