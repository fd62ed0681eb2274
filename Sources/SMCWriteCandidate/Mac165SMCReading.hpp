// One register's value as read, with the attribute byte its key information reported.
#pragma once

#include <SMCWriteCandidate/Mac165SMCRegister.hpp>
#include <cstdint>
#include <vector>

namespace orvella {

struct Mac165SMCReading {
    Mac165SMCRegister reg = Mac165SMCRegister::fanCount;
    Mac165SMCDataFormat format = Mac165SMCDataFormat::unsignedInteger8;
    std::uint8_t attributes = 0;
    // The first 1 or 4 data bytes.
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Mac165SMCReading&, const Mac165SMCReading&) = default;
};

} // namespace orvella
