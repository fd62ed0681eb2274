// One record per running process from /proc: identity, CPU times, context switches, storage I/O, memory.
// Every /proc open costs several microseconds, so each process costs three files (stat, schedstat, io)
// and a fourth (cmdline) only when the kernel's name was cut.
#include <CSystemBridge/CSystemBridge.h>
#include <CSystemBridge/KernelFiles.hpp>
#include <CSystemBridge/ProcTexts.hpp>
#include <Platform/Paths/Paths.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>
#include <vector>

namespace orvella::bridge {
namespace {

// Sizes that hold the whole file in one read on every kernel in use.
constexpr std::size_t statBufferSize = 1024;
constexpr std::size_t schedstatBufferSize = 128;
constexpr std::size_t ioBufferSize = 512;
constexpr std::size_t cmdlineChunkSize = 1024;
// A process may write anything over its argument area; no more than this is ever scanned for argv[0].
constexpr std::size_t cmdlineScanLimit = 256 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A /proc file in one read: the kernel produces these files whole when the buffer is large enough, so a
// read that leaves room is the entire file. None when the process is gone or the file is not readable.
std::optional<std::string_view> readWhole(int directory, const char* name, char* buffer, std::size_t size) {
    const Descriptor fd{::openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (fd.get() < 0) {
        return std::nullopt;
    }
    ssize_t got = 0;
    do {
        got = ::read(fd.get(), buffer, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return std::nullopt;
    }
    return std::string_view{buffer, static_cast<std::size_t>(got)};
}

// argv[0]'s file name, read in chunks only as far as argv[0] goes; empty for a kernel thread or a zombie.
std::string_view readArgumentZeroName(int directory, ArgumentZeroName& scanner) {
    const Descriptor fd{::openat(directory, "cmdline", O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (fd.get() < 0) {
        return {};
    }
    char chunk[cmdlineChunkSize];
    for (std::size_t scanned = 0; scanned < cmdlineScanLimit; scanned += sizeof chunk) {
        const auto got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || !scanner.feed({chunk, static_cast<std::size_t>(got)})) {
            break;
        }
    }
    return scanner.name();
}

// ticks / ticksPerSecond seconds in nanoseconds, saturating.
std::uint64_t nanoseconds(std::uint64_t ticks, std::uint64_t ticksPerSecond) {
    constexpr std::uint64_t perSecond = 1'000'000'000;
    const std::uint64_t seconds = ticks / ticksPerSecond;
    const std::uint64_t remainder = ticks % ticksPerSecond;
    if (seconds > std::numeric_limits<std::uint64_t>::max() / perSecond - 1) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return seconds * perSecond + remainder * perSecond / ticksPerSecond;
}

std::optional<std::int32_t> processIdentifier(const char* name) {
    std::int32_t pid = 0;
    const auto* end = name + std::strlen(name);
    const auto [last, error] = std::from_chars(name, end, pid);
    if (error != std::errc{} || last != end || end == name) {
        return std::nullopt;
    }
    return pid;
}

// The identifiers of the processes in ascending order. Thread entries are hidden from
// the listing, so every one is a process.
int32_t listProcesses(int root, std::vector<std::int32_t>& pids) {
    const int listing = ::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return -2;
    }
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return -2;
    }
    int32_t status = 0;
    try {
        pids.reserve(1024);
        while (const dirent* entry = ::readdir(folder)) {
            if (const auto pid = processIdentifier(entry->d_name)) {
                pids.push_back(*pid);
            }
        }
    } catch (const std::bad_alloc&) {
        status = -3;
    }
    ::closedir(folder);
    // /proc lists in this order already; a moved root (a fixture tree) need not.
    std::sort(pids.begin(), pids.end());
    if (status == 0 && pids.empty()) {
        status = -2;
    }
    return status;
}

} // namespace
} // namespace orvella::bridge

using namespace orvella::bridge;

extern "C" int32_t ov_read_processes(OVProcessRecord* records, int32_t capacity) {
    if (records == nullptr || capacity < 1) {
        return -1;
    }
    const Descriptor root{
        ::open(orvella::paths::procDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (root.get() < 0) {
        return -2;
    }
    std::vector<std::int32_t> pids;
    if (const auto status = listProcesses(root.get(), pids); status != 0) {
        return status;
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const std::uint64_t ticksPerSecond = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
    std::uint64_t bootSeconds = 0;
    if (const auto stat = readTextFile(orvella::paths::procDirectory() / "stat")) {
        bootSeconds = parseBootTime(*stat).value_or(0);
    }

    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t bytesPerPage = pageSize > 0 ? static_cast<std::uint64_t>(pageSize) : 4096;
    char statBuffer[statBufferSize];
    char schedstatBuffer[schedstatBufferSize];
    char ioBuffer[ioBufferSize];
    int32_t count = 0;
    for (const std::int32_t pid : pids) {
        if (count >= capacity) {
            break;
        }
        if (pid < 1) {
            continue;
        }
        char name[16];
        *std::to_chars(name, name + sizeof name - 1, pid).ptr = '\0';
        // Every file is read through the process's own folder: should the process end and its identifier
        // be reused meanwhile, the reads fail instead of mixing two processes.
        const Descriptor folder{::openat(root.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.get() < 0) {
            continue;
        }
        const auto statText = readWhole(folder.get(), "stat", statBuffer, sizeof statBuffer);
        const auto stat = statText ? parseProcessStat(*statText) : std::nullopt;
        if (!stat) {
            continue;
        }
        // Kernels without scheduler statistics have no such file: no switches, the process still counts.
        const auto schedstatText =
            readWhole(folder.get(), "schedstat", schedstatBuffer, sizeof schedstatBuffer);
        const auto switches = schedstatText ? parseContextSwitches(*schedstatText) : std::nullopt;
        // Another user's I/O counters are not readable without privileges; that process still counts.
        const auto ioText = readWhole(folder.get(), "io", ioBuffer, sizeof ioBuffer);
        const auto io = ioText ? parseProcessIO(*ioText) : ProcessIO{};

        ArgumentZeroName scanner;
        const auto executable = stat->command.size() >= commandNameLimit
                                    ? processName(stat->command, readArgumentZeroName(folder.get(), scanner))
                                    : stat->command;

        OVProcessRecord& record = records[count];
        record = OVProcessRecord{};
        record.pid = pid;
        record.parent_pid = stat->parentPID;
        record.start_time_seconds = bootSeconds + stat->startTicks / ticksPerSecond;
        record.start_time_microseconds =
            static_cast<uint32_t>(stat->startTicks % ticksPerSecond * 1'000'000 / ticksPerSecond);
        const auto length = std::min(executable.size(), sizeof record.executable_name - 1);
        std::memcpy(record.executable_name, executable.data(), length);
        record.user_time_nanoseconds = nanoseconds(stat->userTicks, ticksPerSecond);
        record.system_time_nanoseconds = nanoseconds(stat->systemTicks, ticksPerSecond);
        record.wakeups = switches.value_or(0);
        record.bytes_read = io.bytesRead;
        record.bytes_written = io.bytesWritten;
        record.resident_bytes = stat->residentPages * bytesPerPage;
        // Hardware counters need privileges and cost a descriptor per process: never read.
        record.has_instruction_counters = 0;
        ++count;
    }
    return count;
}
