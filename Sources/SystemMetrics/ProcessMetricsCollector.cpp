// Bridge process records into process counters.
#include <Platform/Text/Text.hpp>
#include <SystemMetrics/ProcessMetricsCollector.hpp>
#include <algorithm>
#include <cstring>

namespace orvella {

// Clamps the requested capacity into the class bounds, so 0 becomes 1 and 10000 becomes 4096, and
// the buffer in collect always has room for at least one record.
ProcessMetricsCollector::ProcessMetricsCollector(int maximumProcessCount)
    : maximumProcessCount_(std::clamp(maximumProcessCount, minimumCapacity, maximumCapacity)) {}

std::vector<ProcessCounters> ProcessMetricsCollector::counters(std::span<const OVProcessRecord> records) {
    std::vector<ProcessCounters> result;
    result.reserve(records.size());
    for (const auto& record : records) {
        // strnlen stops at the end of the fixed name array, so a name that fills the array without
        // a terminator gives the array's full size instead of reading past it.
        const auto length = ::strnlen(record.executable_name, sizeof record.executable_name);
        // A record without a name produces nothing, so the result can be shorter than the input.
        if (length == 0) {
            continue;
        }
        // Only the exact value 1 counts as having counters; any other value leaves both
        // instructions and cycles empty.
        const bool counted = record.has_instruction_counters == 1;
        // The start microseconds are capped at the identity's maximum, and the name is repaired
        // from exactly `length` bytes.
        result.push_back(ProcessCounters{
            .identity = ProcessIdentity{ProcessIdentity::Fields{
                .pid = record.pid,
                .startTimeSeconds = record.start_time_seconds,
                .startTimeMicroseconds =
                    std::min(record.start_time_microseconds, ProcessIdentity::maximumStartTimeMicroseconds),
                .executableName = text::repairedUTF8({record.executable_name, length}),
                .bundleIdentifier = std::nullopt,
            }},
            .parentPID = record.parent_pid,
            .userTimeNanoseconds = record.user_time_nanoseconds,
            .systemTimeNanoseconds = record.system_time_nanoseconds,
            .wakeups = record.wakeups,
            .bytesRead = record.bytes_read,
            .bytesWritten = record.bytes_written,
            .residentBytes = record.resident_bytes,
            .instructions = counted ? std::optional<std::uint64_t>{record.instructions} : std::nullopt,
            .cycles = counted ? std::optional<std::uint64_t>{record.cycles} : std::nullopt,
        });
    }
    return result;
}

std::vector<ProcessCounters> ProcessMetricsCollector::collect() const {
    // The buffer is value-initialised at the clamped capacity, and that same capacity is passed to
    // the bridge as its limit.
    std::vector<OVProcessRecord> records(static_cast<std::size_t>(maximumProcessCount_));
    const auto count = ov_read_processes(records.data(), maximumProcessCount_);
    // A zero or negative count from the bridge gives an empty list.
    if (count < 1) {
        return {};
    }
    // Only the first `count` records are converted; the rest of the buffer is never read.
    return counters(std::span{records}.first(static_cast<std::size_t>(count)));
}

} // namespace orvella
