// AES-128 counter-mode blocks as request identifiers.
#include <AgentHelperIPC/Client/AgentHelperRequestIDSource.hpp>
#include <algorithm>
#include <cerrno>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/random.h>
#include <system_error>

namespace orvella {
namespace {

// getrandom can return fewer bytes than asked for, so the loop advances by what it got until the
// whole range is filled. An EINTR interruption is retried, and any other error throws with errno.
void fillFromKernel(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::getrandom(data, size, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
}

} // namespace

struct AgentHelperRequestIDSource::Cipher {
    struct Free {
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, Free> context{EVP_CIPHER_CTX_new()};
};

AgentHelperRequestIDSource::AgentHelperRequestIDSource() : cipher_(std::make_unique<Cipher>()) {
    std::array<std::uint8_t, 16> key{};
    std::array<std::uint8_t, 16> counter{};
    fillFromKernel(key.data(), key.size());
    fillFromKernel(counter.data(), counter.size());
    // The random counter is passed as the IV, so the keystream starts at an unpredictable block.
    // The context must exist before it is initialised.
    const bool ready = cipher_->context && EVP_EncryptInit_ex(cipher_->context.get(), EVP_aes_128_ctr(),
                                                              nullptr, key.data(), counter.data()) == 1;
    // The local key is zeroed whether or not setup succeeded; the cipher context keeps what it
    // needs.
    key.fill(0);
    if (!ready) {
        throw std::runtime_error("the request identifiers' cipher cannot be set up");
    }
}

AgentHelperRequestIDSource::~AgentHelperRequestIDSource() = default;

// used_ starts at batchSize, so the first call refills. Each identifier takes the next 16 bytes of
// the 1024-byte stream: with used_ at 3, bytes 48 to 63 are copied.
UUID AgentHelperRequestIDSource::next() {
    std::lock_guard lock{mutex_};
    if (used_ == batchSize) {
        refill();
    }
    UUID::Bytes bytes;
    std::copy_n(stream_.begin() + static_cast<std::ptrdiff_t>(used_ * bytes.size()), bytes.size(),
                bytes.begin());
    ++used_;
    // Setting the version and variant overwrites 6 of the 128 bits, leaving 122 from the stream.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UUID{bytes};
}

void AgentHelperRequestIDSource::refill() {
    // The counter-mode stream is the encryption of the counter blocks; encrypting zeros yields it as is.
    stream_.fill(0);
    // The 1024-byte stream fits in an int. The context keeps its counter between calls, so each
    // refill continues the keystream rather than repeating the last batch.
    const int size = static_cast<int>(stream_.size());
    int written = 0;
    if (EVP_EncryptUpdate(cipher_->context.get(), stream_.data(), &written, stream_.data(), size) != 1 ||
        written != size) {
        throw std::runtime_error("the request identifiers' cipher failed");
    }
    // Reset only after a full, successful update; a failed refill throws and leaves used_ at
    // batchSize, so the next call tries again.
    used_ = 0;
}

} // namespace orvella
