#include <DomainModels/ProcessIdentity.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <algorithm>

namespace orvella {

ProcessIdentity::ProcessIdentity(Fields fields)
    : pid_(fields.pid), startTimeSeconds_(fields.startTimeSeconds),
      startTimeMicroseconds_(std::min(fields.startTimeMicroseconds, maximumStartTimeMicroseconds)),
      executableName_(std::move(fields.executableName)),
      bundleIdentifier_(std::move(fields.bundleIdentifier)) {}

void encodeValue(CodingValue& out, const ProcessIdentity& identity) {
    KeyedEncoder object(out);
    object.encode("pid", identity.pid());
    object.encode("startTimeSeconds", identity.startTimeSeconds());
    object.encode("startTimeMicroseconds", identity.startTimeMicroseconds());
    object.encode("executableName", identity.executableName());
    object.encodeIfPresent("bundleIdentifier", identity.bundleIdentifier());
}

ProcessIdentity decodeValue(const Decoder& in, As<ProcessIdentity>) {
    const KeyedDecoder object(in);
    // The constructor caps the microseconds, so a decoded identity keeps the invariant too. Designated
    // initializers are evaluated in order, so the keys are read in the order they are written.
    return ProcessIdentity{ProcessIdentity::Fields{
        .pid = object.decode<std::int32_t>("pid"),
        .startTimeSeconds = object.decode<std::uint64_t>("startTimeSeconds"),
        .startTimeMicroseconds = object.decodeOr<std::uint32_t>("startTimeMicroseconds", 0),
        .executableName = object.decode<std::string>("executableName"),
        .bundleIdentifier = object.decodeIfPresent<std::string>("bundleIdentifier"),
    }};
}

} // namespace orvella

std::size_t
std::hash<orvella::ProcessIdentity>::operator()(const orvella::ProcessIdentity& identity) const noexcept {
    // Boost-style combination of the three identity fields, in order.
    std::size_t seed = std::hash<std::int32_t>{}(identity.pid());
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::uint64_t>{}(identity.startTimeSeconds()));
    mix(std::hash<std::uint32_t>{}(identity.startTimeMicroseconds()));
    return seed;
}
