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
    // The first piece of a body is room for this many bytes: a peer that announces a long body and sends
    // nothing costs a page, never the announced length.
    static constexpr std::size_t firstBodyPiece = 4096;
    // Each later piece makes the body this many times what arrived: never more than that much memory
    // for the bytes a peer sent, and few enough steps (six up to 4 MiB) that copying them costs little.
    static constexpr std::size_t bodyGrowthFactor = 4;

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
    // now, also for the bytes the caller knows are waiting). Never longer than the current message still
    // needs, so a read never takes bytes of the next.
    std::span<std::uint8_t> nextBuffer(std::size_t waiting = 0);
    // The body bytes still to come when the next nextBuffer() must make room for them, else 0: a caller
    // may then find out how many are waiting, so that one read takes them all.
    std::size_t roomWanted() const;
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
