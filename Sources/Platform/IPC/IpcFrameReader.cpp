// The stream reader of the local IPC wire.
#include <Platform/IPC/IpcFrameReader.hpp>
#include <algorithm>
#include <utility>

namespace orvella {

std::span<std::uint8_t> IpcFrameReader::nextBuffer(std::size_t waiting) {
    if (!header_) {
        return std::span{headerBytes_}.subspan(headerFilled_);
    }
    if (const std::size_t remaining = roomWanted(); remaining > 0) {
        const std::size_t piece =
            std::min(remaining, std::max({firstBodyPiece, bodyFilled_ * (bodyGrowthFactor - 1), waiting}));
        body_.resize(bodyFilled_ + piece);
    }
    return std::span{body_}.subspan(bodyFilled_);
}

std::size_t IpcFrameReader::roomWanted() const {
    return header_ && bodyFilled_ == body_.size() ? header_->bodyLength - bodyFilled_ : 0;
}

IpcFrameReader::Step IpcFrameReader::commit(std::size_t count) {
    if (!header_) {
        headerFilled_ += count;
        if (headerFilled_ < headerBytes_.size()) {
            return std::monostate{};
        }
        header_ = IpcMessageHeader::decode(headerBytes_);
        if (!header_) {
            return MalformedHeader{};
        }
        // The cap is checked before any of the body is allocated or read.
        if (header_->bodyLength > maximumBodyBytes_) {
            return BodyTooLarge{header_->callID};
        }
        if (header_->bodyLength > 0) {
            return std::monostate{};
        }
    } else {
        bodyFilled_ += count;
        if (bodyFilled_ < header_->bodyLength) {
            return std::monostate{};
        }
    }
    Message message{*header_, std::move(body_)};
    header_.reset();
    headerFilled_ = 0;
    body_ = IpcBytes{};
    bodyFilled_ = 0;
    return message;
}

} // namespace orvella
