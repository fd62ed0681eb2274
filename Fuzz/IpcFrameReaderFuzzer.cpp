// Feeds a peer's byte stream to the IPC stream reader in pieces of every size: the messages it yields must
// re-encode, in order, to exactly the bytes they came from, the same messages must come out however the
// stream is cut, no body passes the cap, and the reader always has room for the next read.
#include <Platform/IPC/IpcFrameReader.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// The messages of the stream and whether it ended in a fault; pieceSize 0 gives each read all it asks.
std::pair<std::vector<IpcFrameReader::Message>, bool> readAll(std::span<const std::uint8_t> stream,
                                                              std::uint32_t cap, std::size_t pieceSize) {
    IpcFrameReader reader{cap};
    std::vector<IpcFrameReader::Message> messages;
    std::vector<std::uint8_t> taken;
    std::size_t offset = 0;
    bool fault = false;
    while (offset < stream.size() && !fault) {
        const auto buffer = reader.nextBuffer(pieceSize);
        check(!buffer.empty());
        const std::size_t count =
            std::min({buffer.size(), stream.size() - offset, pieceSize == 0 ? buffer.size() : pieceSize});
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
        offset += count;
        reader.commit(count);
        for (;;) {
            auto step = reader.next();
            if (auto* message = std::get_if<IpcFrameReader::Message>(&step)) {
                check(message->body.size() == message->header.bodyLength &&
                      message->header.bodyLength <= cap);
                const auto header = message->header.encoded();
                taken.insert(taken.end(), header.begin(), header.end());
                taken.insert(taken.end(), message->body.begin(), message->body.end());
                messages.push_back(std::move(*message));
                continue;
            }
            fault = !std::holds_alternative<std::monostate>(step);
            break;
        }
    }
    check(taken.size() <= offset && std::equal(taken.begin(), taken.end(), stream.begin()));
    if (!fault) {
        // Whatever was read and is not a message yet is held as the start of the next one.
        check(reader.isMidMessage() == (taken.size() < offset));
    }
    return {std::move(messages), fault};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the cap, the second how the stream is cut.
    const std::uint32_t cap = std::uint32_t{1} << (data[0] % 24);
    const std::size_t pieceSize = data[1] % 17 + 1;
    const std::span<const std::uint8_t> stream{data + 2, size - 2};
    const auto whole = readAll(stream, cap, 0);
    const auto cut = readAll(stream, cap, pieceSize);
    check(whole.second == cut.second && whole.first.size() == cut.first.size());
    for (std::size_t i = 0; i < whole.first.size(); ++i) {
        check(whole.first[i].header == cut.first[i].header && whole.first[i].body == cut.first[i].body);
    }
    return 0;
}
