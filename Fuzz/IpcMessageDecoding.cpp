// Feeds a peer's bytes to the message header and error body decoders; a decoded error must encode back
// to the same bytes.
#include <Platform/IPC/IpcMessage.hpp>
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    if (size >= orvella::IpcMessageHeader::size) {
        const auto prefix = input.first<orvella::IpcMessageHeader::size>();
        if (const auto header = orvella::IpcMessageHeader::decode(prefix)) {
            const auto again = header->encoded();
            if (!std::equal(again.begin(), again.end(), prefix.begin())) {
                std::abort();
            }
        }
    }
    if (const auto error = orvella::decodeIpcErrorBody(input)) {
        const auto encoded = orvella::encodeIpcErrorBody(*error);
        if (!std::equal(encoded.begin(), encoded.end(), input.begin(), input.end())) {
            std::abort();
        }
    }
    return 0;
}
