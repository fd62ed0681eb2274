// Validation of reason digests.
#include <FanControlContracts/ReasonDigest.hpp>
#include <algorithm>

namespace orvella {

const char* ReasonDigestError::what() const noexcept {
    return "reason digest must hold exactly 32 bytes";
}

// The length is checked first, so std::copy always fills all 32 bytes. For example, 31 bytes throw
// with a byteCount of 31.
ReasonDigest ReasonDigest::validating(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != byteCount) {
        throw ReasonDigestError{ReasonDigestError::invalidByteCount, static_cast<std::int64_t>(bytes.size())};
    }
    Bytes copy{};
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    return ReasonDigest{copy};
}

} // namespace orvella

std::size_t std::hash<orvella::ReasonDigest>::operator()(const orvella::ReasonDigest& digest) const noexcept {
    // FNV-1a style: XOR in each of the 32 bytes in order, then multiply, wrapping modulo 2^64.
    // Where size_t is 32 bits, the cast keeps only the low bits.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t byte : digest.bytes()) {
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}
