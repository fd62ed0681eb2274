// The facts of the running machine, taken once per snapshot, and the port that provides them.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <cstdint>
#include <exception>
#include <string>

namespace orvella {

struct Mac165RuntimeEnvironmentSnapshot {
    std::string modelIdentifier;
    Mac165Architecture architecture = Mac165Architecture::unknown;
    // Three decimal numbers joined by ".", the patch number always present ("26.5.2", "15.5.0").
    std::string operatingSystemVersion;
    std::string operatingSystemBuild;
    Mac165OperatingSystemChannel operatingSystemChannel = Mac165OperatingSystemChannel::unknown;

    friend bool operator==(const Mac165RuntimeEnvironmentSnapshot&,
                           const Mac165RuntimeEnvironmentSnapshot&) = default;
};

class Mac165RuntimeEnvironmentError : public std::exception {
public:
    enum class Kind : std::uint8_t { sysctlFailed, invalidUTF8 };

    explicit Mac165RuntimeEnvironmentError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override {
        return kind_ == Kind::sysctlFailed ? "machine fact unreadable" : "machine fact not UTF-8";
    }
    friend bool operator==(const Mac165RuntimeEnvironmentError& a, const Mac165RuntimeEnvironmentError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

class Mac165RuntimeEnvironmentProviding {
public:
    virtual ~Mac165RuntimeEnvironmentProviding() = default;
    // Throws Mac165RuntimeEnvironmentError when the model or the build cannot be read; an unreadable
    // system version file only makes the channel unknown.
    virtual Mac165RuntimeEnvironmentSnapshot currentSnapshot() = 0;
};

} // namespace orvella
