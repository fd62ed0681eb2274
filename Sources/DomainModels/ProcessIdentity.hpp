// One process instance: a reused process identifier with a new start time is a new identity.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvella {

class ProcessIdentity {
public:
    static constexpr std::uint32_t maximumStartTimeMicroseconds = 999'999;

    // Built by name: ProcessIdentity{ProcessIdentity::Fields{.pid = ..., ...}}.
    struct Fields {
        std::int32_t pid;
        std::uint64_t startTimeSeconds;
        std::uint32_t startTimeMicroseconds = 0;
        std::string executableName;
        std::optional<std::string> bundleIdentifier = std::nullopt;
    };

    // Microseconds past 999999 are stored as 999999.
    explicit ProcessIdentity(Fields fields);

    // -1 for an application group.
    std::int32_t pid() const { return pid_; }
    std::uint64_t startTimeSeconds() const { return startTimeSeconds_; }
    std::uint32_t startTimeMicroseconds() const { return startTimeMicroseconds_; }
    const std::string& executableName() const { return executableName_; }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }

    // Identity is (pid, start seconds, start microseconds); name and bundle only describe it.
    bool operator==(const ProcessIdentity& other) const {
        return pid_ == other.pid_ && startTimeSeconds_ == other.startTimeSeconds_ &&
               startTimeMicroseconds_ == other.startTimeMicroseconds_;
    }

private:
    std::int32_t pid_;
    std::uint64_t startTimeSeconds_;
    std::uint32_t startTimeMicroseconds_;
    std::string executableName_;
    std::optional<std::string> bundleIdentifier_;
};

class Decoder;

void encodeValue(CodingValue& out, const ProcessIdentity& identity);
// Tolerant: missing microseconds read as 0, and more than 999999 as 999999.
ProcessIdentity decodeValue(const Decoder& in, As<ProcessIdentity>);

} // namespace orvella

template <> struct std::hash<orvella::ProcessIdentity> {
    std::size_t operator()(const orvella::ProcessIdentity& identity) const noexcept;
};
