// SHA-256 of a control frame's reason codes, on OpenSSL's EVP interface.
#include <FanControlContracts/ReasonDigest.hpp>
#include <Platform/Text/Text.hpp>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace orvella {
namespace {

constexpr std::size_t maximumReasonCodes = 16;
constexpr std::size_t maximumReasonCharacters = 120;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

ReasonDigest ReasonDigest::ofReasonCodes(std::span<const std::string> reasonCodes) {
    std::string joined;
    const std::size_t taken = std::min(reasonCodes.size(), maximumReasonCodes);
    for (std::size_t i = 0; i < taken; ++i) {
        if (i > 0) {
            joined.push_back('\0');
        }
        // Codes are the agent's own texts; a stray invalid byte is repaired rather than cut mid-scalar.
        const std::string& code = reasonCodes[i];
        joined += text::isValidUTF8(code)
                      ? text::prefixCharacters(code, maximumReasonCharacters)
                      : text::prefixCharacters(text::repairedUTF8(code), maximumReasonCharacters);
    }

    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context{EVP_MD_CTX_new()};
    Bytes digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), joined.data(), joined.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != byteCount) {
        throw std::runtime_error("SHA-256 of the reason codes failed");
    }
    return ReasonDigest{digest};
}

} // namespace orvella
