// What can go wrong between the helper and the fan controller, below any interpretation of values.
#pragma once

#include <SMCWriteCandidate/Mac165SMCFirmwareResult.hpp>
#include <cstdint>
#include <exception>
#include <optional>

namespace orvella {

class Mac165SMCIOError : public std::exception {
public:
    enum class Kind : std::uint8_t {
        // A known non-zero result byte; firmwareResult() names it.
        firmware,
        // No controller to connect to.
        unavailable,
        // A request that does not fit the call structure or the register.
        invalidABI,
        // The call itself failed, or its reply was not a whole structure.
        transportFailure,
        unknownFirmwareResult,
        // Key information or a reading that differs from the register table.
        metadataMismatch,
        malformedValue,
    };

    explicit Mac165SMCIOError(Kind kind) : kind_(kind) {}
    static Mac165SMCIOError firmware(Mac165SMCFirmwareResult result) {
        return Mac165SMCIOError(Kind::firmware, result);
    }
    // The error of a non-zero result byte: its firmware case, or unknownFirmwareResult.
    static Mac165SMCIOError fromResultByte(std::uint8_t byte);

    Kind kind() const { return kind_; }
    std::optional<Mac165SMCFirmwareResult> firmwareResult() const {
        return kind_ == Kind::firmware ? std::optional(firmware_) : std::nullopt;
    }
    const char* what() const noexcept override;

    friend bool operator==(const Mac165SMCIOError& a, const Mac165SMCIOError& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::firmware || a.firmware_ == b.firmware_);
    }

private:
    Mac165SMCIOError(Kind kind, Mac165SMCFirmwareResult result) : kind_(kind), firmware_(result) {}

    Kind kind_;
    Mac165SMCFirmwareResult firmware_ = Mac165SMCFirmwareResult::success;
};

} // namespace orvella
