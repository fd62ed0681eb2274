#include <DomainModels/ProcessIdentity.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <algorithm>

namespace orvella {

ProcessIdentity::ProcessIdentity(std::int32_t pid, std::uint64_t startTimeSeconds,
                                 std::uint32_t startTimeMicroseconds, std::string executableName,
                                 std::optional<std::string> bundleIdentifier)
    : pid_(pid), startTimeSeconds_(startTimeSeconds),
      startTimeMicroseconds_(std::min(startTimeMicroseconds, maximumStartTimeMicroseconds)),
      executableName_(std::move(executableName)), bundleIdentifier_(std::move(bundleIdentifier)) {}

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
    const auto pid = object.decode<std::int32_t>("pid");
    const auto seconds = object.decode<std::uint64_t>("startTimeSeconds");
    const auto microseconds = object.decodeOr<std::uint32_t>("startTimeMicroseconds", 0);
    auto executableName = object.decode<std::string>("executableName");
    // The constructor caps the microseconds, so a decoded identity keeps the invariant too.
    return ProcessIdentity(pid, seconds, microseconds, std::move(executableName),
                           object.decodeIfPresent<std::string>("bundleIdentifier"));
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
