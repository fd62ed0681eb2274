// Building the input structure and reading the output structure.
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <algorithm>

namespace orvella {

// A payload over smc::dataCapacity is rejected before any field is set. A shorter one is copied to
// the start of data, and the remaining bytes stay as the structure was initialised.
Mac165SMCABIParameter::Mac165SMCABIParameter(const Mac165SMCTransportRequest& request) {
    if (request.payload.size() > smc::dataCapacity) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::invalidABI);
    }
    structure.key = keyCode(request.reg);
    structure.dataSize = request.dataSize;
    structure.command = static_cast<std::uint8_t>(request.command);
    std::copy(request.payload.begin(), request.payload.end(), structure.data.begin());
}

// The whole output is decoded, but only these five fields are passed on to the transport response.
Mac165SMCTransportResponse
Mac165SMCABIParameter::response(std::span<const std::uint8_t, smc::callStructureSize> output) {
    const auto reply = smc::SMCCallStructure::decode(output);
    return {reply.dataSize, reply.dataType, reply.attributes, reply.result, reply.data};
}

} // namespace orvella
