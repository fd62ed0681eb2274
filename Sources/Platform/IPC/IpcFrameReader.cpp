// The stream reader of the local IPC wire.
#include <Platform/IPC/IpcFrameReader.hpp>
#include <algorithm>
#include <cstring>
#include <utility>

namespace orvella {

IpcFrameReader::IpcFrameReader(std::uint32_t maximumBodyBytes)
    : maximumBodyBytes_(maximumBodyBytes),
      window_(std::make_unique_for_overwrite<std::uint8_t[]>(windowBytes)) {}

// While a long body is pending, reading goes straight into body_, which grows only when full by
// the largest of firstBodyPiece, bodyFilled_*(bodyGrowthFactor-1) and waiting, capped at what the
// header still owes; with a factor of 2 and 1 MiB filled, it grows by at least 1 MiB, so memory
// follows the bytes actually sent. Otherwise the window's free tail is offered.
std::span<std::uint8_t> IpcFrameReader::nextBuffer(std::size_t waiting) {
    if (longBody_) {
        if (const std::size_t remaining = roomWanted(); remaining > 0) {
            const std::size_t piece = std::min(
                remaining, std::max({firstBodyPiece, bodyFilled_ * (bodyGrowthFactor - 1), waiting}));
            body_.resize(bodyFilled_ + piece);
        }
        return std::span{body_}.subspan(bodyFilled_);
    }
    if (windowEnd_ == windowBytes) {
        compact();
    }
    return {window_.get() + windowEnd_, windowBytes - windowEnd_};
}

std::size_t IpcFrameReader::roomWanted() const {
    // Nonzero only while a long body's buffer is full, giving the bytes the header still owes.
    return longBody_ && bodyFilled_ == body_.size() ? longBody_->bodyLength - bodyFilled_ : 0;
}

void IpcFrameReader::commit(std::size_t count) {
    if (longBody_) {
        bodyFilled_ += count;
    } else {
        windowEnd_ += count;
    }
}

// Call after each commit, and repeat until it returns monostate, since one read can hold several
// messages and each call yields at most one.
IpcFrameReader::Step IpcFrameReader::next() {
    if (longBody_) {
        if (bodyFilled_ < longBody_->bodyLength) {
            return std::monostate{};
        }
        Message message{*longBody_, std::move(body_)};
        longBody_.reset();
        body_ = IpcBytes{};
        bodyFilled_ = 0;
        return message;
    }
    const std::size_t held = windowEnd_ - windowStart_;
    if (held < IpcMessageHeader::size) {
        compact();
        return std::monostate{};
    }
    const std::uint8_t* const start = window_.get() + windowStart_;
    const auto header = IpcMessageHeader::decode(
        std::span<const std::uint8_t, IpcMessageHeader::size>{start, IpcMessageHeader::size});
    if (!header) {
        return MalformedHeader{};
    }
    // The cap is checked before any of the body is allocated, or read beyond the window.
    if (header->bodyLength > maximumBodyBytes_) {
        return BodyTooLarge{header->callID};
    }
    const std::uint8_t* const body = start + IpcMessageHeader::size;
    const std::size_t arrived = held - IpcMessageHeader::size;
    if (header->bodyLength <= arrived) {
        Message message{*header, IpcBytes(body, body + header->bodyLength)};
        windowStart_ += IpcMessageHeader::size + header->bodyLength;
        // Resetting both offsets once the window is empty lets the next read start at the front
        // without a memmove.
        if (windowStart_ == windowEnd_) {
            windowStart_ = windowEnd_ = 0;
        }
        return message;
    }
    if (IpcMessageHeader::size + header->bodyLength > windowBytes) {
        // Too long for the window: the body continues in a buffer of its own, sized by what arrived.
        longBody_ = header;
        // Here arrived is below bodyLength, so the first buffer, at least arrived bytes, takes
        // everything after the header, and the window can be emptied.
        body_.resize(std::min<std::size_t>(header->bodyLength, std::max(firstBodyPiece, arrived)));
        std::memcpy(body_.data(), body, arrived);
        bodyFilled_ = arrived;
        windowStart_ = windowEnd_ = 0;
        return std::monostate{};
    }
    // The message fits the window but has not fully arrived; moving it to the front makes room for
    // the rest of it.
    compact();
    return std::monostate{};
}

void IpcFrameReader::compact() {
    if (windowStart_ > 0) {
        std::memmove(window_.get(), window_.get() + windowStart_, windowEnd_ - windowStart_);
        windowEnd_ -= windowStart_;
        windowStart_ = 0;
    }
}

} // namespace orvella
