// The call structure of one request as it goes to the controller, and the reply fields taken from it.
#pragma once

#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <span>

namespace orvella {

struct Mac165SMCABIParameter {
    // Key, data size, command and the payload padded with zeros; every other byte zero. Throws
    // Mac165SMCIOError invalidABI for a payload over 32 bytes.
    explicit Mac165SMCABIParameter(const Mac165SMCTransportRequest& request);

    smc::CallBytes bytes() const { return structure.encoded(); }
    // Data size, data type, attributes, result and the 32 data bytes of a reply; nothing else is read.
    static Mac165SMCTransportResponse response(std::span<const std::uint8_t, smc::callStructureSize> output);

    smc::SMCCallStructure structure;
};

} // namespace orvella
