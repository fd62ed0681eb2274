// The host's CPU load from /proc/stat, for the demonstration drive of the thermal model.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella::virtualmac {

struct CPUTicks {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

// The all-processor "cpu" line of a /proc/stat text: total = user + nice + system + idle + iowait +
// irq + softirq + steal (guest time is already inside user), busy = total - idle - iowait. None when
// the line is missing or malformed.
std::optional<CPUTicks> parseProcStat(std::string_view text);

// Busy share of the ticks between two readings, 0 to 1; none when no tick passed or the counters went
// backwards.
std::optional<double> loadBetween(CPUTicks earlier, CPUTicks later);

// Reads /proc/stat; none when it cannot be read or parsed.
std::optional<CPUTicks> readHostTicks();

} // namespace orvella::virtualmac
