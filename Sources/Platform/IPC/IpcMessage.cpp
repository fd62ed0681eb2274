// The frame header and the error body of the local IPC wire, big-endian throughout.
#include <Platform/IPC/IpcMessage.hpp>
#include <RuntimePrimitives/ByteReader.hpp>
#include <RuntimePrimitives/ByteWriter.hpp>
#include <algorithm>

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
    ByteWriter out{size};
    out.writeBigEndian(bodyLength);
    out.writeBigEndian(callID);
    out.writeByte(wireCodeIn(ipcMessageKindCases, kind));
    std::array<std::uint8_t, size> bytes{};
    std::copy(out.bytes().begin(), out.bytes().end(), bytes.begin());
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
