// Parsing, formatting and random generation of identifiers.
#include <Platform/UUID/UUID.hpp>
#include <cerrno>
#include <string_view>
#include <sys/random.h>
#include <system_error>

namespace orvella {
namespace {

constexpr std::size_t textLength = 36;

// These are the offsets of the four hyphens in the 8-4-4-4-12 form.
constexpr bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != textLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    std::size_t i = 0;
    // Each step outside a hyphen consumes two digits. Every group has an even length and ends at a
    // hyphen or at 36, so text[i + 1] stays inside the text, and exactly 16 bytes are written.
    while (i < textLength) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return UUID{bytes};
}

UUID UUID::random() {
    Bytes bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked for, so the loop continues from filled. A
        // call interrupted by a signal is retried, and any other error throws with errno.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UUID{bytes};
}

std::string UUID::uuidString() const {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(textLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping: 32 digits plus 4
        // hyphens make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        // Writes the high nibble first: byte 0xAB becomes "AB".
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

} // namespace orvella

std::size_t std::hash<orvella::UUID>::operator()(const orvella::UUID& uuid) const noexcept {
    // FNV-1a over the 16 bytes: cheap and well spread for random identifiers.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t byte : uuid.bytes()) {
        // Each byte is XORed in before the multiply, which wraps modulo 2^64, so the order of the
        // bytes changes the result.
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}
