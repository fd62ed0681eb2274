// The two checks of a context: the strict one before any probe or acquisition, and the lenient one
// before a restoration, which lets the fans go back to the system on any release of the system.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRejection.hpp>
#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

// The first "."-separated piece of a version text as a decimal integer with an optional sign; none
// when that piece is empty or not an integer.
std::optional<std::int64_t> operatingSystemMajor(std::string_view version);

struct Mac165CandidateContextValidator {
    // Model, architecture, channel, major version, fan count, protocol shape: the first that fails.
    std::optional<Mac165CandidateRejection> rejection(const Mac165CandidateRuntimeContext& context) const;
};

struct Mac165RecoveryContextValidator {
    // Model, architecture, fan count, protocol shape; the system's release is not looked at.
    std::optional<Mac165CandidateRejection> rejection(const Mac165CandidateRuntimeContext& context) const;
};

} // namespace orvella
