// The yardstick of the agent's sampling cost: reads the same kernel files as one sampling pass (the host's
// stat, meminfo and loadavg; each process's stat, schedstat and io, and its cmdline when the kernel's name
// is cut) every 2 s, and does nothing with them.
//
//   ProcScanBaseline SECONDS
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

char buffer[16384];

// The file's bytes in one read, as the agent reads them; empty when it cannot be read.
std::string_view readWhole(int folder, const char* name) {
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return {};
    }
    const auto count = ::read(descriptor, buffer, sizeof buffer);
    ::close(descriptor);
    return count > 0 ? std::string_view{buffer, static_cast<std::size_t>(count)} : std::string_view{};
}

std::size_t pass(int proc) {
    std::size_t bytes = 0;
    for (const char* name : {"stat", "meminfo", "loadavg"}) {
        bytes += readWhole(proc, name).size();
    }
    const int listing = ::openat(proc, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        return bytes;
    }
    while (const dirent* entry = ::readdir(directory)) {
        int pid = 0;
        const std::string_view name{entry->d_name};
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc{} || end != name.data() + name.size()) {
            continue;
        }
        const int folder = ::openat(proc, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            continue;
        }
        const auto stat = readWhole(folder, "stat");
        bytes += stat.size();
        // The kernel's name sits between the first "(" and the last ")"; 15 characters means it was cut.
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        const bool cut =
            open != std::string_view::npos && close != std::string_view::npos && close - open - 1 >= 15;
        bytes += readWhole(folder, "schedstat").size();
        bytes += readWhole(folder, "io").size();
        if (cut) {
            bytes += readWhole(folder, "cmdline").size();
        }
        ::close(folder);
    }
    ::closedir(directory);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    long seconds = 0;
    if (argc != 2 || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), seconds).ec != std::errc{} ||
        seconds <= 0) {
        std::fputs("usage: ProcScanBaseline SECONDS\n", stderr);
        return 2;
    }
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        std::perror("/proc");
        return 1;
    }
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    const time_t end = next.tv_sec + seconds;
    std::size_t bytes = 0;
    while (next.tv_sec < end) {
        bytes += pass(proc);
        next.tv_sec += 2;
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
    }
    std::printf("%zu bytes read\n", bytes);
    return 0;
}
