// Case names and descriptions of the codec's errors.
#include <AppAgentIPC/WireCodecError.hpp>

namespace orvella {

// Looks the case's name up in wireCodecErrorCases, whose static_assert guarantees every case is
// listed once.
std::string_view rawValue(WireCodecError::Case errorCase) {
    return rawValueIn(wireCodecErrorCases, errorCase);
}

// The description is fixed here; only oversizedPayload embeds its numbers, e.g. 5000 and 4096 give
// "The message has 5000 bytes, more than its limit of 4096."
WireCodecError::WireCodecError(Case errorCase, std::size_t actual, std::size_t maximum)
    : case_(errorCase), actual_(actual), maximum_(maximum) {
    switch (errorCase) {
    case Case::oversizedPayload:
        description_ = "The message has " + std::to_string(actual) + " bytes, more than its limit of " +
                       std::to_string(maximum) + ".";
        break;
    case Case::incompatibleProtocol:
        description_ = "The message uses an incompatible protocol version.";
        break;
    case Case::malformedPayload:
        description_ = "The message is malformed.";
        break;
    }
}

} // namespace orvella
