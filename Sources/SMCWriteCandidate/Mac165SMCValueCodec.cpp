// Encoding writes and checking and decoding readings.
#include <RuntimePrimitives/Overloaded.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>
#include <bit>
#include <cmath>

namespace orvella::Mac165SMCValueCodec {

namespace {

// Copies the four encoded bytes into the vector that Mac165EncodedWrite holds.
std::vector<std::uint8_t> floatPayload(float value) {
    const auto bytes = encodeLittleEndianFloat32(value);
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::array<std::uint8_t, 4> encodeLittleEndianFloat32(float value) {
    // bit_cast keeps the float's exact bits, and the shifts take the bytes from low to high
    // whatever the host byte order; for example, 1.0f (0x3F800000) becomes 00 00 80 3F.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

Mac165EncodedWrite encodedWrite(const Mac165SMCWriteOperation& operation) {
    // std::visit runs the lambda for whichever case the operation holds, and each lambda finds its
    // register through the channel helpers.
    return std::visit(Overloaded{
                          [](const Mac165SMCWriteOperation::SetForceTest& op) {
                              return Mac165EncodedWrite{Mac165SMCRegister::forceTest,
                                                        {static_cast<std::uint8_t>(op.enabled ? 1 : 0)}};
                          },
                          [](const Mac165SMCWriteOperation::SetMode& op) {
                              const std::uint8_t byte = op.mode == Mac165FanMode::manual ? 1 : 0;
                              return Mac165EncodedWrite{modeRegister(op.channel), {byte}};
                          },
                          [](const Mac165SMCWriteOperation::SetTarget& op) {
                              // The rpm goes through float unchanged; for example, 2500 is
                              // 0x451C4000 and is sent as 00 40 1C 45.
                              return Mac165EncodedWrite{targetRegister(op.channel),
                                                        floatPayload(static_cast<float>(op.rpm))};
                          },
                          [](const Mac165SMCWriteOperation::ClearTarget& op) {
                              // Four zero bytes, the same bytes that the harness lists among the
                              // restoring writes.
                              return Mac165EncodedWrite{targetRegister(op.channel), floatPayload(0.0f)};
                          },
                      },
                      operation.value);
}

void validate(const Mac165SMCReading& reading) {
    // Checks the format, the attribute byte and the byte count against the table before any
    // decoding, so a reading that fails any of them is a metadataMismatch and never a
    // malformedValue.
    if (reading.format != format(reading.reg) || reading.attributes != attributes(reading.reg) ||
        reading.bytes.size() != size(reading.reg)) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::metadataMismatch);
    }
}

std::uint8_t decodeByte(const Mac165SMCReading& reading) {
    validate(reading);
    // After validate the format already matches the table, so this fails when the register is a
    // float register.
    if (reading.format != Mac165SMCDataFormat::unsignedInteger8 || reading.bytes.empty()) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::malformedValue);
    }
    return reading.bytes[0];
}

float decodeFloatBits(const Mac165SMCReading& reading) {
    validate(reading);
    if (reading.format != Mac165SMCDataFormat::littleEndianFloat32 || reading.bytes.size() < 4) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::malformedValue);
    }
    std::uint32_t bits = 0;
    // Rebuilds the bits with the least significant byte first, the reverse of
    // encodeLittleEndianFloat32.
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(reading.bytes[i]) << (8 * i);
    }
    return std::bit_cast<float>(bits);
}

float decodeFloat(const Mac165SMCReading& reading) {
    const float value = decodeFloatBits(reading);
    // Rejects NaN and both infinities; finite values of either sign, zero included, pass.
    if (!std::isfinite(value)) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::malformedValue);
    }
    return value;
}

} // namespace orvella::Mac165SMCValueCodec
