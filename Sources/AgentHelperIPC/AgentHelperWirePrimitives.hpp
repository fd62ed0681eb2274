// Big-endian building blocks of the frame header and every payload.
#pragma once

#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/ByteReader.hpp>
#include <RuntimePrimitives/ByteWriter.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace orvella {

using AgentHelperBytes = std::vector<std::uint8_t>;

class AgentHelperWireWriter {
public:
    void appendByte(std::uint8_t value) { buffer_.writeByte(value); }
    void append(std::uint16_t value);
    void append(std::uint32_t value);
    void append(std::uint64_t value);
    // The 16 bytes in the order of the textual form.
    void append(const UUID& value);
    void appendBytes(std::span<const std::uint8_t> bytes);
    // Room for this many bytes in all, so that a frame is written into one allocation.
    void reserve(std::size_t count) { buffer_.reserve(count); }

    const AgentHelperBytes& bytes() const { return buffer_.bytes(); }
    AgentHelperBytes finish() && { return std::move(buffer_).finish(); }

private:
    ByteWriter buffer_;
};

// Every read checks that its bytes lie inside the buffer; if not it throws malformedPayload and
// leaves the position where it was. There is no peek and no skip.
class AgentHelperWireReader {
public:
    explicit AgentHelperWireReader(std::span<const std::uint8_t> buffer) : reader_(buffer) {}

    std::uint8_t readUInt8();
    std::uint16_t readUInt16();
    std::uint32_t readUInt32();
    std::uint64_t readUInt64();
    UUID readUUID();
    // A copy of `count` bytes; a negative count is malformed too.
    AgentHelperBytes readBytes(std::int64_t count);
    // The next `count` bytes where they lie in the buffer, without a copy.
    std::span<const std::uint8_t> readByteSpan(std::size_t count);

    std::int64_t position() const { return static_cast<std::int64_t>(reader_.position()); }
    bool isAtEnd() const { return reader_.isAtEnd(); }

private:
    // Runs one read of the underlying reader, turning a read past the end into malformedPayload.
    template <typename Read> auto checked(Read read) -> decltype(read());

    ByteReader reader_;
};

[[noreturn]] void throwMalformedPayload();

// Runs `readFields` over one whole payload. Trailing bytes fail, a transport code passes through, and
// any other error (a contract value refused by its validating constructor) becomes malformedPayload.
void readWholePayload(std::span<const std::uint8_t> payload,
                      const std::function<void(AgentHelperWireReader&)>& readFields);

} // namespace orvella
