// Names of the controller's results and errors.
#include <RuntimePrimitives/RawValueTable.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>

namespace orvella {

std::string_view rawValue(Mac165SMCFirmwareResult result) {
    return rawValueIn(mac165SMCFirmwareResultCases, result);
}

// A byte that maps to success, or to no case at all, gives unknownFirmwareResult. For example,
// 0x82 gives firmware(badCommand), while both 0x00 and 0x7F give unknownFirmwareResult.
Mac165SMCIOError Mac165SMCIOError::fromResultByte(std::uint8_t byte) {
    if (const auto result = mac165SMCFirmwareResult(byte);
        result && *result != Mac165SMCFirmwareResult::success) {
        return firmware(*result);
    }
    return Mac165SMCIOError(Kind::unknownFirmwareResult);
}

// A fixed message per kind; the firmware message does not name which result byte was returned.
const char* Mac165SMCIOError::what() const noexcept {
    switch (kind_) {
    case Kind::firmware:
        return "fan controller refused the call";
    case Kind::unavailable:
        return "fan controller unavailable";
    case Kind::invalidABI:
        return "request does not fit the call structure";
    case Kind::transportFailure:
        return "fan controller call failed";
    case Kind::unknownFirmwareResult:
        return "unknown fan controller result";
    case Kind::metadataMismatch:
        return "fan controller key metadata mismatch";
    case Kind::malformedValue:
        return "malformed fan controller value";
    }
    // Reached only for a kind_ value outside the listed enumerators.
    return "fan controller error";
}

} // namespace orvella
