// Checked register reads shared by the session's components.
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>

namespace orvella::Mac165RegisterReads {

// The port's read followed by the codec's decode. Errors from either one propagate unchanged as
// Mac165SMCIOError.
std::uint8_t readByte(Mac165TypedSMCPort& port, Mac165SMCRegister reg) {
    return Mac165SMCValueCodec::decodeByte(port.read(reg));
}

float readFloat(Mac165TypedSMCPort& port, Mac165SMCRegister reg) {
    return Mac165SMCValueCodec::decodeFloat(port.read(reg));
}

// Unlike readFloat, this goes through decodeFloatBits and keeps non-finite values.
float readFloatBits(Mac165TypedSMCPort& port, Mac165SMCRegister reg) {
    return Mac165SMCValueCodec::decodeFloatBits(port.read(reg));
}

} // namespace orvella::Mac165RegisterReads
