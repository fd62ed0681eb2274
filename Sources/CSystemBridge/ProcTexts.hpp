// The kernel's /proc texts the bridge reads, each parsed by a pure function over the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::bridge {

// The "cpu" line of /proc/stat, folded into the four states the bridge reports: interrupts count as
// system time, waiting for I/O as idle; time stolen by a hypervisor is time this machine never had and
// counts nowhere. Guest time is already inside user and nice.
struct CPUTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};
std::optional<CPUTicks> parseCPUTicks(std::string_view procStat);
// The "btime" line of /proc/stat: the boot time in seconds of the Unix epoch.
std::optional<std::uint64_t> parseBootTime(std::string_view procStat);

// /proc/meminfo in bytes.
struct MemoryInformation {
    std::optional<std::uint64_t> totalBytes; // MemTotal
    std::optional<std::uint64_t> freeBytes;  // MemFree: pages holding nothing, caches count as used
};
MemoryInformation parseMemoryInformation(std::string_view meminfo);

// The first field of /proc/loadavg.
std::optional<double> parseLoadAverage(std::string_view loadavg);

// What the bridge takes from /proc/<pid>/stat.
struct ProcessStat {
    std::string_view command; // the kernel's name, at most 15 bytes, inside the parsed text
    std::int32_t parentPID = 0;
    std::uint64_t userTicks = 0;
    std::uint64_t systemTicks = 0;
    std::uint64_t startTicks = 0; // since boot
    std::uint64_t residentPages = 0;
};
// The name lies between the first "(" and the last ")", so names holding spaces or parentheses parse.
std::optional<ProcessStat> parseProcessStat(std::string_view stat);

// The kernel's name is cut here, so a name of this length may be the start of a longer one.
inline constexpr std::size_t commandNameLimit = 15;

// The main thread's context switches, voluntary and forced: the third field of /proc/<pid>/schedstat
// (times it was switched in). The cheapest per-process file that has them.
std::optional<std::uint64_t> parseContextSwitches(std::string_view schedstat);

// Storage bytes from /proc/<pid>/io; absent lines read as 0.
struct ProcessIO {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    friend bool operator==(const ProcessIO&, const ProcessIO&) = default;
};
ProcessIO parseProcessIO(std::string_view io);

// The file name of argv[0] (after its last "/"), fed the command line in pieces of any size, so a
// command line of any length is read in a fixed buffer. Keeps the first 63 bytes of the name.
class ArgumentZeroName {
public:
    static constexpr std::size_t capacity = 63;

    // False once argv[0] has ended: nothing more is needed.
    bool feed(std::string_view piece);
    std::string_view name() const { return {name_, length_}; }

private:
    char name_[capacity]{};
    std::size_t length_ = 0;
    bool ended_ = false;
};
std::string_view argumentZeroName(std::string_view cmdline, ArgumentZeroName& scanner);

// The name a process goes by: the kernel's name, unless that is cut at its limit and argv[0]'s file name
// continues it, which then gives the whole name. A process that rewrote argv[0] as a title ("sshd:
// user@pts/0") keeps its kernel name.
std::string_view processName(std::string_view command, std::string_view argumentZero);

// From /proc/cpuinfo: the first "model name" (empty when absent) and whether the "hypervisor" flag is set.
struct CPUInformation {
    std::string_view modelName;
    bool hypervisor = false;
};
CPUInformation parseCPUInformation(std::string_view cpuinfo);

// "6.1.0-18-amd64" -> "6.1.0": the release's leading numbers, always three (missing ones are 0).
std::optional<std::string> releaseNumbers(std::string_view release);

} // namespace orvella::bridge
