// Cuts a peer's byte stream into messages, holding no more memory than the bytes that have arrived.
#pragma once

#include <Platform/IPC/IpcMessage.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace orvella {

class IpcFrameReader {
public:
    // The first piece of a body is room for this many bytes, each later piece doubles what arrived: a
    // peer that announces a long body and sends nothing costs a page, never the announced length.
    static constexpr std::size_t firstBodyPiece = 4096;

    struct Message {
        IpcMessageHeader header;
        IpcBytes body;
    };
    // A header whose kind is unknown.
    struct MalformedHeader {};
    // A body longer than the cap; nothing of it was allocated.
    struct BodyTooLarge {
        std::uint64_t callID;
    };
    // Nothing complete yet, a whole message, or a fault after which the stream cannot be followed.
    using Step = std::variant<std::monostate, Message, MalformedHeader, BodyTooLarge>;

    explicit IpcFrameReader(std::uint32_t maximumBodyBytes) : maximumBodyBytes_(maximumBodyBytes) {}

    // Where the next bytes go: the rest of the header, or the next piece of the body (made room for
    // now). Never longer than the current message still needs, so a read never takes bytes of the next.
    std::span<std::uint8_t> nextBuffer();
    // Takes count bytes written into the last nextBuffer().
    Step commit(std::size_t count);

    // Some bytes of a message have arrived and it is not complete yet.
    bool isMidMessage() const { return headerFilled_ > 0; }

private:
    std::uint32_t maximumBodyBytes_;
    std::array<std::uint8_t, IpcMessageHeader::size> headerBytes_{};
    std::size_t headerFilled_ = 0;
    std::optional<IpcMessageHeader> header_;
    IpcBytes body_;
    std::size_t bodyFilled_ = 0;
};

} // namespace orvella
