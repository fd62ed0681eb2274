// Reads and writes of the typed port, each preceded by its key-information check.
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>

namespace orvella {

namespace {

// Zero is the only result byte taken as success; any other byte becomes a Mac165SMCIOError built
// from that byte.
void requireSuccess(const Mac165SMCTransportResponse& response) {
    if (response.result != 0) {
        throw Mac165SMCIOError::fromResultByte(response.result);
    }
}

} // namespace

Mac165AppleSMCIOPort::Mac165AppleSMCIOPort(std::shared_ptr<Mac165AppleSMCTransportPort> transport)
    : transport_(std::move(transport)) {}

// Key information is asked with data size 0 and no payload, and a failing result throws before the
// metadata is looked at.
Mac165SMCTransportResponse Mac165AppleSMCIOPort::fetchMetadata(Mac165SMCRegister reg) {
    auto response = transport_->transact({reg, Mac165SMCCommand::keyInformation, 0, {}});
    requireSuccess(response);
    return response;
}

void Mac165AppleSMCIOPort::validate(const Mac165SMCTransportResponse& metadata, Mac165SMCRegister reg) {
    // Size, type code and attributes must each equal the register table's entry for reg; any one
    // that differs stops the call with metadataMismatch.
    if (metadata.dataSize != size(reg) || metadata.dataType != typeCode(format(reg)) ||
        metadata.attributes != attributes(reg)) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::metadataMismatch);
    }
}

Mac165SMCReading Mac165AppleSMCIOPort::read(Mac165SMCRegister reg) {
    const auto metadata = fetchMetadata(reg);
    validate(metadata, reg);
    // The size asked for is the controller's own, which validate has just proved equal to
    // size(reg).
    const auto response = transport_->transact({reg, Mac165SMCCommand::read, metadata.dataSize, {}});
    requireSuccess(response);
    const std::size_t count = size(reg);
    // Response bytes always hold 32 entries, so this refuses only a register whose table size
    // exceeds 32.
    if (response.bytes.size() < count) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::malformedValue);
    }
    // Only the first size(reg) bytes are kept, with the attributes the controller reported.
    return {reg, format(reg), metadata.attributes, {response.bytes.begin(), response.bytes.begin() + count}};
}

void Mac165AppleSMCIOPort::write(const Mac165SMCWriteOperation& operation) {
    // The operation is encoded first, so key information is fetched and checked for the register
    // the encoded bytes belong to.
    const auto encoded = Mac165SMCValueCodec::encodedWrite(operation);
    const auto metadata = fetchMetadata(encoded.reg);
    validate(metadata, encoded.reg);
    // Encoded bytes of the wrong length fail with invalidABI after the metadata check but before
    // any write command is sent.
    if (encoded.bytes.size() != size(encoded.reg)) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::invalidABI);
    }
    requireSuccess(
        transport_->transact({encoded.reg, Mac165SMCCommand::write, metadata.dataSize, encoded.bytes}));
}

} // namespace orvella
