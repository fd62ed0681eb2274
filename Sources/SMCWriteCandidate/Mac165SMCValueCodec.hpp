// Value bytes of the fan registers: one unsigned byte, or a little-endian 32-bit float.
#pragma once

#include <SMCWriteCandidate/Mac165SMCReading.hpp>
#include <SMCWriteCandidate/Mac165SMCWriteOperation.hpp>
#include <array>
#include <cstdint>

namespace orvella::Mac165SMCValueCodec {

// The IEEE 754 single-precision pattern, least significant byte first.
std::array<std::uint8_t, 4> encodeLittleEndianFloat32(float value);

// The register a write goes to and its bytes: force-test and modes one byte (1 for on or manual, 0 for
// off or automatic), targets the rpm as a float (every 16-bit value is exact), a cleared target 0.0.
Mac165EncodedWrite encodedWrite(const Mac165SMCWriteOperation& operation);

// Throws Mac165SMCIOError metadataMismatch unless the reading has the register's format and attribute
// byte and exactly its size.
void validate(const Mac165SMCReading& reading);

// The value of a one-byte register; malformedValue for another format or no byte.
std::uint8_t decodeByte(const Mac165SMCReading& reading);

// The value of a float register; malformedValue for another format, a NaN or an infinity.
float decodeFloat(const Mac165SMCReading& reading);

// The same without the finiteness check, for a caller that judges non-finite values itself.
float decodeFloatBits(const Mac165SMCReading& reading);

} // namespace orvella::Mac165SMCValueCodec
