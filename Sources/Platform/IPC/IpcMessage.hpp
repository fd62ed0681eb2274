// The wire format of one message: [u32 body length][u64 call id][u8 kind][body], big-endian.
// An error body is [u32 domain length][domain][i64 code][u32 description length][description].
#pragma once

#include <Platform/IPC/IpcError.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella {

using IpcBytes = std::vector<std::uint8_t>;

enum class IpcMessageKind : std::uint8_t {
    call = 1,
    reply = 2,
    error = 3,
};

// Each kind's name and its byte in the header, pinned; 0 is never one.
inline constexpr EnumCaseTable<IpcMessageKind, std::string_view, 3> ipcMessageKindCases{{
    {IpcMessageKind::call, "call", 1},
    {IpcMessageKind::reply, "reply", 2},
    {IpcMessageKind::error, "error", 3},
}};
static_assert(listsNoCaseTwice(ipcMessageKindCases));

std::optional<IpcMessageKind> ipcMessageKind(std::uint8_t rawValue);

struct IpcMessageHeader {
    static constexpr std::size_t size = 4 + 8 + 1;
    // The largest body the format can carry.
    static constexpr std::uint64_t maximumBodyLength = 0xFFFF'FFFFu;

    std::uint32_t bodyLength = 0;
    std::uint64_t callID = 0;
    IpcMessageKind kind = IpcMessageKind::call;

    bool operator==(const IpcMessageHeader&) const = default;

    std::array<std::uint8_t, size> encoded() const;
    // None for an unknown kind. The length is returned as read; the reader checks it against its cap.
    static std::optional<IpcMessageHeader> decode(std::span<const std::uint8_t, size> bytes);
};

IpcBytes encodeIpcErrorBody(const IpcError& error);
// None unless the bytes are exactly one well-formed error body.
std::optional<IpcError> decodeIpcErrorBody(std::span<const std::uint8_t> bytes);

} // namespace orvella
