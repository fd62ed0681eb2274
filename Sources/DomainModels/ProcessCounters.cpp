/*
 * Converts ProcessCounters to and from a keyed coding value with one key per field. The process
 * identity is stored under a single key as a value of its own type. encodeValue writes the keys in
 * field order, and decodeValue reads the same keys in the same order, so renaming a key on only
 * one side breaks reading back.
 */
#include <DomainModels/ProcessCounters.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

void encodeValue(CodingValue& out, const ProcessCounters& counters) {
    KeyedEncoder object(out);
    object.encode("identity", counters.identity);
    object.encode("parentPID", counters.parentPID);
    object.encode("userTimeNanoseconds", counters.userTimeNanoseconds);
    object.encode("systemTimeNanoseconds", counters.systemTimeNanoseconds);
    object.encode("wakeups", counters.wakeups);
    object.encode("bytesRead", counters.bytesRead);
    object.encode("bytesWritten", counters.bytesWritten);
    object.encode("residentBytes", counters.residentBytes);
    // The two optional hardware counters go through the IfPresent calls here and in decodeValue.
    // Switching either side to plain encode or decode breaks the round trip for samples that have
    // no such counters.
    object.encodeIfPresent("instructions", counters.instructions);
    object.encodeIfPresent("cycles", counters.cycles);
}

ProcessCounters decodeValue(const Decoder& in, As<ProcessCounters>) {
    const KeyedDecoder object(in);
    // Braced initialisation evaluates in order, so keys are read in field order.
    return ProcessCounters{
        .identity = object.decode<ProcessIdentity>("identity"),
        .parentPID = object.decode<std::int32_t>("parentPID"),
        .userTimeNanoseconds = object.decode<std::uint64_t>("userTimeNanoseconds"),
        .systemTimeNanoseconds = object.decode<std::uint64_t>("systemTimeNanoseconds"),
        .wakeups = object.decode<std::uint64_t>("wakeups"),
        .bytesRead = object.decode<std::uint64_t>("bytesRead"),
        .bytesWritten = object.decode<std::uint64_t>("bytesWritten"),
        .residentBytes = object.decode<std::uint64_t>("residentBytes"),
        .instructions = object.decodeIfPresent<std::uint64_t>("instructions"),
        .cycles = object.decodeIfPresent<std::uint64_t>("cycles"),
    };
}

} // namespace orvella
