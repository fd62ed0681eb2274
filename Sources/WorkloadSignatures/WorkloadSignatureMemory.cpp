// Bounds and coding of the workload memory.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <WorkloadSignatures/WorkloadSignatureMemory.hpp>
#include <algorithm>

namespace orvella {

// The version argument is ignored, so a stored version 7 still decodes as currentVersion.
WorkloadSignatureMemory::WorkloadSignatureMemory(std::uint16_t, std::map<WorkloadRole, std::int64_t> counts)
    : version(currentVersion), occurrences(std::move(counts)) {
    for (auto& [role, count] : occurrences) {
        // For example, −4 becomes 0 and 2000000 becomes 1000000.
        count = std::clamp<std::int64_t>(count, 0, maximumOccurrences);
    }
}

void encodeValue(CodingValue& out, const WorkloadSignatureMemory& memory) {
    KeyedEncoder object(out);
    object.encode("version", memory.version);
    // The map goes through the coder's map encoding, which writes the flat role-and-count list
    // shown in the header.
    object.encode("occurrences", memory.occurrences);
}

WorkloadSignatureMemory decodeValue(const Decoder& in, As<WorkloadSignatureMemory>) {
    const KeyedDecoder object(in);
    const auto version = object.decodeOr<std::uint16_t>("version", WorkloadSignatureMemory::currentVersion);
    auto occurrences = object.decodeOr<std::map<WorkloadRole, std::int64_t>>("occurrences", {});
    // Stored counts pass through the initialiser's clamp, so an out-of-range count is brought into
    // range rather than rejected.
    return WorkloadSignatureMemory(version, std::move(occurrences));
}

} // namespace orvella
