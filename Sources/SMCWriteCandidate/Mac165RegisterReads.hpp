// Reading one register as its value: the port's checked read, then the codec's validation.
#pragma once

#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <cstdint>

namespace orvella::Mac165RegisterReads {

// A one-byte register; Mac165SMCIOError when the read or the reading is not right.
std::uint8_t readByte(Mac165TypedSMCPort& port, Mac165SMCRegister reg);
// A float register, finite.
float readFloat(Mac165TypedSMCPort& port, Mac165SMCRegister reg);
// A float register as its bits, also when not finite.
float readFloatBits(Mac165TypedSMCPort& port, Mac165SMCRegister reg);

} // namespace orvella::Mac165RegisterReads
