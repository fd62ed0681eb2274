// One exchange of the 80-byte call structure with the fan controller, and the port every transport offers.
#pragma once

#include <SMCWriteCandidate/Mac165SMCRegister.hpp>
#include <array>
#include <cstdint>
#include <vector>

namespace orvella {

enum class Mac165SMCCommand : std::uint8_t { read = 5, write = 6, keyInformation = 9 };

struct Mac165SMCTransportRequest {
    Mac165SMCRegister reg = Mac165SMCRegister::fanCount;
    Mac165SMCCommand command = Mac165SMCCommand::keyInformation;
    std::uint32_t dataSize = 0;
    // At most 32 bytes.
    std::vector<std::uint8_t> payload;
    friend bool operator==(const Mac165SMCTransportRequest&, const Mac165SMCTransportRequest&) = default;
};

struct Mac165SMCTransportResponse {
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;
    std::uint8_t attributes = 0;
    // The firmware result byte, not interpreted by the transport.
    std::uint8_t result = 0;
    std::array<std::uint8_t, 32> bytes{};
    friend bool operator==(const Mac165SMCTransportResponse&, const Mac165SMCTransportResponse&) = default;
};

// Calls of one transport never overlap, from whichever thread they come.
class Mac165AppleSMCTransportPort {
public:
    virtual ~Mac165AppleSMCTransportPort() = default;
    // Throws Mac165SMCIOError (invalidABI, transportFailure).
    virtual Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) = 0;
};

} // namespace orvella
