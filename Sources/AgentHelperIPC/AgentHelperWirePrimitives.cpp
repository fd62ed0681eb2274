// Big-endian writes and bounds-checked reads.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWirePrimitives.hpp>

namespace orvella {
namespace {

template <typename Integer> void appendBigEndian(AgentHelperBytes& buffer, Integer value) {
    for (int shift = static_cast<int>(sizeof(Integer) * 8) - 8; shift >= 0; shift -= 8) {
        buffer.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

template <typename Integer> Integer readBigEndian(std::span<const std::uint8_t> bytes) {
    Integer value = 0;
    for (const std::uint8_t byte : bytes) {
        value = static_cast<Integer>((value << 8) | byte);
    }
    return value;
}

} // namespace

void AgentHelperWireWriter::append(std::uint16_t value) {
    appendBigEndian(buffer_, value);
}
void AgentHelperWireWriter::append(std::uint32_t value) {
    appendBigEndian(buffer_, value);
}
void AgentHelperWireWriter::append(std::uint64_t value) {
    appendBigEndian(buffer_, value);
}
void AgentHelperWireWriter::append(const UUID& value) {
    buffer_.insert(buffer_.end(), value.bytes().begin(), value.bytes().end());
}
void AgentHelperWireWriter::appendBytes(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> AgentHelperWireReader::take(std::int64_t count) {
    const auto remaining = static_cast<std::int64_t>(buffer_.size()) - position_;
    if (count < 0 || count > remaining) {
        throwMalformedPayload();
    }
    const auto taken = buffer_.subspan(static_cast<std::size_t>(position_), static_cast<std::size_t>(count));
    position_ += count;
    return taken;
}

std::uint8_t AgentHelperWireReader::readUInt8() {
    return take(1)[0];
}
std::uint16_t AgentHelperWireReader::readUInt16() {
    return readBigEndian<std::uint16_t>(take(2));
}
std::uint32_t AgentHelperWireReader::readUInt32() {
    return readBigEndian<std::uint32_t>(take(4));
}
std::uint64_t AgentHelperWireReader::readUInt64() {
    return readBigEndian<std::uint64_t>(take(8));
}

UUID AgentHelperWireReader::readUUID() {
    const auto bytes = take(16);
    UUID::Bytes raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return UUID{raw};
}

AgentHelperBytes AgentHelperWireReader::readBytes(std::int64_t count) {
    const auto bytes = take(count);
    return AgentHelperBytes(bytes.begin(), bytes.end());
}

void throwMalformedPayload() {
    throw AgentHelperTransportErrorCode{AgentHelperTransportErrorCode::malformedPayload};
}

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
    if (!reader.isAtEnd()) {
        throwMalformedPayload();
    }
}

} // namespace orvella
