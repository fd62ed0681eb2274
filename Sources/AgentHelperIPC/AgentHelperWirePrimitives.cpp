// Big-endian writes and bounds-checked reads.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWirePrimitives.hpp>

namespace orvella {

// Each append goes through ByteWriter's big-endian write, so a u16 of 0x1234 lands as 0x12 then
// 0x34 whatever the host's byte order.
void AgentHelperWireWriter::append(std::uint16_t value) {
    buffer_.writeBigEndian(value);
}
void AgentHelperWireWriter::append(std::uint32_t value) {
    buffer_.writeBigEndian(value);
}
void AgentHelperWireWriter::append(std::uint64_t value) {
    buffer_.writeBigEndian(value);
}
void AgentHelperWireWriter::append(const UUID& value) {
    buffer_.writeBytes(value.bytes());
}
void AgentHelperWireWriter::appendBytes(std::span<const std::uint8_t> bytes) {
    buffer_.writeBytes(bytes);
}

// Only ByteRangeError from the underlying reader is turned into malformedPayload; any other
// exception passes through. The catch branch needs no return because throwMalformedPayload never
// returns.
template <typename Read> auto AgentHelperWireReader::checked(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const ByteRangeError&) {
        throwMalformedPayload();
    }
}

std::uint8_t AgentHelperWireReader::readUInt8() {
    return checked([&] { return reader_.readByte(); });
}
std::uint16_t AgentHelperWireReader::readUInt16() {
    return checked([&] { return reader_.readBigEndian<std::uint16_t>(); });
}
std::uint32_t AgentHelperWireReader::readUInt32() {
    return checked([&] { return reader_.readBigEndian<std::uint32_t>(); });
}
std::uint64_t AgentHelperWireReader::readUInt64() {
    return checked([&] { return reader_.readBigEndian<std::uint64_t>(); });
}

// The 16 bytes are taken through readByteSpan, so a buffer with fewer left fails as
// malformedPayload before anything is copied.
UUID AgentHelperWireReader::readUUID() {
    const auto bytes = readByteSpan(16);
    UUID::Bytes raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return UUID{raw};
}

// The count is checked while still signed: cast first, a count of -1 would become the largest
// size_t.
AgentHelperBytes AgentHelperWireReader::readBytes(std::int64_t count) {
    if (count < 0) {
        throwMalformedPayload();
    }
    const auto bytes = readByteSpan(static_cast<std::size_t>(count));
    return AgentHelperBytes(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> AgentHelperWireReader::readByteSpan(std::size_t count) {
    return checked([&] { return reader_.readBytes(count); });
}

void throwMalformedPayload() {
    throw AgentHelperTransportErrorCode{AgentHelperTransportErrorCode::malformedPayload};
}

// Transport codes are rethrown unchanged so their own code survives, and anything else thrown
// while reading fields becomes malformedPayload.
void readWholePayload(std::span<const std::uint8_t> payload,
                      const std::function<void(AgentHelperWireReader&)>& readFields) {
    AgentHelperWireReader reader{payload};
    try {
        readFields(reader);
    } catch (const AgentHelperTransportErrorCode&) {
        throw;
    } catch (...) {
        throwMalformedPayload();
    }
    // Checked only after the fields are read: a 5-byte payload whose fields take 4 bytes fails
    // here.
    if (!reader.isAtEnd()) {
        throwMalformedPayload();
    }
}

} // namespace orvella
