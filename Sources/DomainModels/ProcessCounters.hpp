// Cumulative counters of one process as read in one sampling pass.
#pragma once

#include <DomainModels/ProcessIdentity.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <cstdint>
#include <optional>

namespace orvella {

struct ProcessCounters {
    ProcessIdentity identity;
    std::int32_t parentPID = 0;
    std::uint64_t userTimeNanoseconds = 0;
    std::uint64_t systemTimeNanoseconds = 0;
    std::uint64_t wakeups = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    std::uint64_t residentBytes = 0;
    // Both absent when the system reports no instruction counters.
    std::optional<std::uint64_t> instructions;
    std::optional<std::uint64_t> cycles;

    bool operator==(const ProcessCounters& other) const = default;
};

class Decoder;

void encodeValue(CodingValue& out, const ProcessCounters& counters);
ProcessCounters decodeValue(const Decoder& in, As<ProcessCounters>);

} // namespace orvella
