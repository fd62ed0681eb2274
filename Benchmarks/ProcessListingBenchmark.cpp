// One process pass of the agent (1024 records) against a bare loop that opens and reads the same /proc
// files in the same run, with 1024 sleeping children of this program to read. Each row reports its CPU
// time as a share of one core over the 2 s sampling interval, and the peak memory of the pass.
//
// The children die with this program however it ends: each asks the kernel for SIGKILL when its parent
// goes, and a normal exit kills and reaps them all.
#include <CSystemBridge/CSystemBridge.h>
#include <SystemMetrics/ProcessMetricsCollector.hpp>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

constexpr int childCount = 1024;
constexpr int capacity = 1024; // the agent's
constexpr double samplingIntervalSeconds = 2.0;

class SleepingChildren {
public:
    SleepingChildren() {
        const pid_t parent = ::getpid();
        for (int index = 0; index < childCount; ++index) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) {
                    ::_exit(0); // the parent went before the request took hold
                }
                for (;;) {
                    ::pause();
                }
            }
            if (child < 0) {
                break;
            }
            pids_.push_back(child);
        }
    }
    ~SleepingChildren() {
        for (const pid_t child : pids_) {
            ::kill(child, SIGKILL);
        }
        for (const pid_t child : pids_) {
            ::waitpid(child, nullptr, 0);
        }
    }
    std::size_t count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

const SleepingChildren& children() {
    static const SleepingChildren spawned;
    return spawned;
}

double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::uint64_t statusKibibytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            return std::stoull(line.substr(std::strlen(field)));
        }
    }
    return 0;
}

// Peak resident memory is measured from here: the kernel forgets the earlier peak.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the pass and reports the whole process's CPU time and peak memory around it.
template <typename Pass> void measure(benchmark::State& state, Pass pass) {
    if (children().count() != childCount) {
        state.SkipWithError("could not start the children");
        return;
    }
    const auto residentBefore = statusKibibytes("VmRSS:");
    resetPeakMemory();
    const double cpuBefore = processCPUSeconds();
    std::int64_t records = 0;
    for (auto _ : state) {
        records = pass();
        benchmark::DoNotOptimize(records);
    }
    const double cpuPerPass = (processCPUSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(records);
    state.counters["core_%_at_2s"] = cpuPerPass / samplingIntervalSeconds * 100.0;
    state.counters["peak_rss_kib"] = static_cast<double>(statusKibibytes("VmHWM:"));
    state.counters["peak_growth_kib"] = static_cast<double>(statusKibibytes("VmHWM:") - residentBefore);
}

void ReadProcesses(benchmark::State& state) {
    std::vector<OVProcessRecord> buffer(capacity);
    measure(state, [&] { return ov_read_processes(buffer.data(), capacity); });
}

void CollectProcessCounters(benchmark::State& state) {
    const ProcessMetricsCollector collector(capacity);
    measure(state, [&] { return static_cast<std::int32_t>(collector.collect().size()); });
}

// The same files with no parsing: list, then stat, schedstat and io of the first 1024 processes, and the
// command line where the kernel's name is cut (as the bridge reads it).
std::int32_t bareRead(char* buffer, std::size_t size) {
    const int root = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = ::fdopendir(::dup(root));
    std::vector<int> pids;
    while (const dirent* entry = ::readdir(listing)) {
        int pid = 0;
        const auto* end = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, end, pid).ptr == end && pid > 0) {
            pids.push_back(pid);
        }
    }
    ::closedir(listing);
    std::sort(pids.begin(), pids.end());
    const auto readFile = [&](const std::string& path) -> ssize_t {
        const int fd = ::openat(root, path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        const auto got = ::read(fd, buffer, size);
        ::close(fd);
        return got;
    };
    std::int32_t count = 0;
    for (const int pid : pids) {
        if (count == capacity) {
            break;
        }
        const auto prefix = std::to_string(pid) + "/";
        const auto statSize = readFile(prefix + "stat");
        if (statSize <= 0) {
            continue;
        }
        const std::string_view stat{buffer, static_cast<std::size_t>(statSize)};
        const bool cutName = stat.rfind(')') - stat.find('(') - 1 >= 15;
        readFile(prefix + "schedstat");
        readFile(prefix + "io");
        if (cutName) {
            readFile(prefix + "cmdline");
        }
        ++count;
    }
    ::close(root);
    return count;
}

void BareReads(benchmark::State& state) {
    std::vector<char> buffer(4096);
    measure(state, [&] { return bareRead(buffer.data(), buffer.size()); });
}

BENCHMARK(BareReads)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ReadProcesses)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(CollectProcessCounters)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace orvella
