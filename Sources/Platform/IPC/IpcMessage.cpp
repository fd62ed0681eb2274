#include <Platform/IPC/IpcMessage.hpp>
#include <algorithm>

namespace orvella {
namespace {

void appendBigEndian(IpcBytes& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (auto byte : bytes) {
        value = (value << 8) | byte;
    }
    return value;
}

void appendString(IpcBytes& out, std::string_view text) {
    appendBigEndian(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}

// Reads a length-prefixed string, advancing the cursor; none when it runs past the end.
std::optional<std::string> readString(std::span<const std::uint8_t>& cursor) {
    if (cursor.size() < 4) {
        return std::nullopt;
    }
    const auto length = readBigEndian(cursor.first(4));
    cursor = cursor.subspan(4);
    if (length > cursor.size()) {
        return std::nullopt;
    }
    std::string text(cursor.begin(), cursor.begin() + static_cast<std::ptrdiff_t>(length));
    cursor = cursor.subspan(length);
    return text;
}

} // namespace

std::optional<IpcMessageKind> ipcMessageKind(std::uint8_t rawValue) {
    return caseWithWireCode(ipcMessageKindCases, rawValue);
}

std::array<std::uint8_t, IpcMessageHeader::size> IpcMessageHeader::encoded() const {
    IpcBytes out;
    out.reserve(size);
    appendBigEndian(out, bodyLength, 4);
    appendBigEndian(out, callID, 8);
    out.push_back(wireCodeIn(ipcMessageKindCases, kind));
    std::array<std::uint8_t, size> bytes{};
    std::copy(out.begin(), out.end(), bytes.begin());
    return bytes;
}

std::optional<IpcMessageHeader> IpcMessageHeader::decode(std::span<const std::uint8_t, size> bytes) {
    const auto kind = ipcMessageKind(bytes[12]);
    if (!kind) {
        return std::nullopt;
    }
    return IpcMessageHeader{static_cast<std::uint32_t>(readBigEndian(bytes.first<4>())),
                            readBigEndian(bytes.subspan<4, 8>()), *kind};
}

IpcBytes encodeIpcErrorBody(const IpcError& error) {
    IpcBytes out;
    out.reserve(16 + error.domain.size() + error.description.size());
    appendString(out, error.domain);
    appendBigEndian(out, static_cast<std::uint64_t>(error.code), 8);
    appendString(out, error.description);
    return out;
}

std::optional<IpcError> decodeIpcErrorBody(std::span<const std::uint8_t> bytes) {
    auto cursor = bytes;
    auto domain = readString(cursor);
    if (!domain || cursor.size() < 8) {
        return std::nullopt;
    }
    const auto code = static_cast<std::int64_t>(readBigEndian(cursor.first(8)));
    cursor = cursor.subspan(8);
    auto description = readString(cursor);
    if (!description || !cursor.empty()) {
        return std::nullopt;
    }
    return IpcError{std::move(*domain), code, std::move(*description)};
}

} // namespace orvella
