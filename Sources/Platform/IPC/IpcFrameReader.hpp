// Cuts a peer's byte stream into messages, holding no more memory than a fixed read window and the bytes
// that have arrived.
#pragma once

#include <Platform/IPC/IpcMessage.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>

namespace orvella {

// Reads go into a window of fixed size, so that one read takes a small message whole (header and body
// together), and several when several wait. A body is allocated only once its header has passed the cap,
// and only as long as it is: a body that does not fit in the window moves to a buffer of its own, which
// later reads fill directly and which grows with the bytes that arrive, never with the announced length.
class IpcFrameReader {
public:
    // Room for a few small messages, or the start of a large one; allocated once per reader.
    static constexpr std::size_t windowBytes = 4096;
    // The first piece of a body beyond the window is room for this many bytes: a peer that announces a
    // long body and sends nothing costs a page, never the announced length.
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

    explicit IpcFrameReader(std::uint32_t maximumBodyBytes);

    // Where the next bytes go: the free part of the window, or, while a body longer than the window
    // arrives, the rest of that body (made room for now, also for the bytes the caller knows are waiting)
    // and never past its end. Never empty.
    std::span<std::uint8_t> nextBuffer(std::size_t waiting = 0);
    // The body bytes still to come when the next nextBuffer() must make room for them, else 0: a caller
    // may then find out how many are waiting, so that one read takes them all.
    std::size_t roomWanted() const;
    // Takes count bytes written into the last nextBuffer().
    void commit(std::size_t count);
    // The next message, or fault, among the bytes taken; nothing while the next message is incomplete.
    // Call it until it yields nothing before the next nextBuffer(). After a fault the reader is spent.
    Step next();

    // Some bytes of a message that is not complete yet are held.
    bool isMidMessage() const { return longBody_ || windowEnd_ > windowStart_; }

private:
    // Moves the bytes not yet taken to the front of the window.
    void compact();

    std::uint32_t maximumBodyBytes_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::size_t windowStart_ = 0;
    std::size_t windowEnd_ = 0;
    // A body that did not fit in the window, while it arrives.
    std::optional<IpcMessageHeader> longBody_;
    IpcBytes body_;
    std::size_t bodyFilled_ = 0;
};

} // namespace orvella
