// The frame header and the error body of the local IPC wire, big-endian throughout.
#include <Platform/IPC/IpcMessage.hpp>
#include <RuntimePrimitives/ByteReader.hpp>
#include <RuntimePrimitives/ByteWriter.hpp>

namespace orvella {
namespace {

void writeString(ByteWriter& out, std::string_view text) {
    out.writeBigEndian(static_cast<std::uint32_t>(text.size()));
    out.writeBytes(text);
}

std::string readString(ByteReader& in) {
    const auto length = in.readBigEndian<std::uint32_t>();
    const auto bytes = in.readBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

std::optional<IpcMessageKind> ipcMessageKind(std::uint8_t rawValue) {
    return caseWithWireCode(ipcMessageKindCases, rawValue);
}

std::array<std::uint8_t, IpcMessageHeader::size> IpcMessageHeader::encoded() const {
    // Written in place: every message has a header, and it needs no buffer of its own.
    std::array<std::uint8_t, size> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bodyLength >> (8 * (3 - i)));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(callID >> (8 * (7 - i)));
    }
    bytes[12] = wireCodeIn(ipcMessageKindCases, kind);
    return bytes;
}

std::optional<IpcMessageHeader> IpcMessageHeader::decode(std::span<const std::uint8_t, size> bytes) {
    ByteReader in{bytes};
    const auto bodyLength = in.readBigEndian<std::uint32_t>();
    const auto callID = in.readBigEndian<std::uint64_t>();
    const auto kind = ipcMessageKind(in.readByte());
    if (!kind) {
        return std::nullopt;
    }
    return IpcMessageHeader{bodyLength, callID, *kind};
}

IpcBytes encodeIpcErrorBody(const IpcError& error) {
    ByteWriter out;
    out.reserve(16 + error.domain.size() + error.description.size());
    writeString(out, error.domain);
    out.writeBigEndian(static_cast<std::uint64_t>(error.code));
    writeString(out, error.description);
    return std::move(out).finish();
}

std::optional<IpcError> decodeIpcErrorBody(std::span<const std::uint8_t> bytes) {
    ByteReader in{bytes};
    try {
        auto domain = readString(in);
        const auto code = static_cast<std::int64_t>(in.readBigEndian<std::uint64_t>());
        auto description = readString(in);
        if (!in.isAtEnd()) {
            return std::nullopt;
        }
        return IpcError{std::move(domain), code, std::move(description)};
    } catch (const ByteRangeError&) {
        return std::nullopt;
    }
}

} // namespace orvella
