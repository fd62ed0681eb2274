// The request identifiers of the agent's client: fresh, unpredictable version-4 UUIDs without a system call
// per identifier.
#pragma once

#include <Platform/UUID/UUID.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvella {

// Each identifier is a block of AES-128 in counter mode, under a key and a starting counter drawn once
// from the kernel's random source: a keyed permutation of a counter, so no block repeats, and without the
// key (which never leaves this object) no process can tell the next identifier from those it has seen.
// The cipher runs in hardware through OpenSSL, which the project already links; a keyed hash such as
// SipHash would need code of our own for the same result. Blocks are made a batch at a time, and the
// version and variant bits are set on each as on any random UUID. Safe to call from any thread.
class AgentHelperRequestIDSource {
public:
    // Draws the key; throws std::system_error when the kernel's random source fails, and
    // std::runtime_error when the cipher cannot be set up.
    AgentHelperRequestIDSource();
    ~AgentHelperRequestIDSource();
    AgentHelperRequestIDSource(const AgentHelperRequestIDSource&) = delete;
    AgentHelperRequestIDSource& operator=(const AgentHelperRequestIDSource&) = delete;

    UUID next();

private:
    static constexpr std::size_t batchSize = 64;
    struct Cipher;

    // Takes the next batch of blocks of the stream.
    void refill();

    std::mutex mutex_;
    std::unique_ptr<Cipher> cipher_;
    std::array<std::uint8_t, batchSize * sizeof(UUID::Bytes)> stream_{};
    std::size_t used_ = batchSize;
};

} // namespace orvella
