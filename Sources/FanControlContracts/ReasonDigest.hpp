// The 32-byte digest of the reason codes behind one control frame. The helper only compares it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

namespace orvella {

class ReasonDigestError : public std::exception {
public:
    enum Case : std::uint8_t { invalidByteCount };

    ReasonDigestError(Case errorCase, std::int64_t byteCount) : case_(errorCase), byteCount_(byteCount) {}
    Case errorCase() const { return case_; }
    // The number of bytes that was offered.
    std::int64_t byteCount() const { return byteCount_; }
    const char* what() const noexcept override;
    friend bool operator==(const ReasonDigestError& a, const ReasonDigestError& b) {
        return a.case_ == b.case_ && a.byteCount_ == b.byteCount_;
    }

private:
    Case case_;
    std::int64_t byteCount_;
};

class ReasonDigest {
public:
    static constexpr std::size_t byteCount = 32;
    using Bytes = std::array<std::uint8_t, byteCount>;

    // Keeps exactly 32 bytes unchanged; any other length throws ReasonDigestError::invalidByteCount.
    static ReasonDigest validating(std::span<const std::uint8_t> bytes);

    // SHA-256 of the first 16 codes, each cut to its first 120 user-perceived characters, joined by
    // one NUL between neighbours and encoded as UTF-8 (no codes: the digest of zero bytes).
    static ReasonDigest ofReasonCodes(std::span<const std::string> reasonCodes);

    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const ReasonDigest&, const ReasonDigest&) = default;

private:
    explicit ReasonDigest(const Bytes& bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

} // namespace orvella

template <> struct std::hash<orvella::ReasonDigest> {
    std::size_t operator()(const orvella::ReasonDigest& digest) const noexcept;
};
