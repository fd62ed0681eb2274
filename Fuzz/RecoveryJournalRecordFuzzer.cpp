// Feeds file bytes to the recovery record decoder. Only record errors may escape it; whatever decodes
// must encode to the very same 58 bytes. A second pass seals the first 26 bytes with their real
// checksum, so that the field checks behind the checksum are reached too.
#include <HelperSafetyCore/RecoveryJournalRecordCodec.hpp>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <span>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void roundTrip(std::span<const std::uint8_t> input) {
    const RecoveryJournalRecordCodec codec;
    try {
        const RecoveryJournalState state = codec.decode(input);
        const auto bytes = codec.encode(state);
        check(std::equal(bytes.begin(), bytes.end(), input.begin(), input.end()));
    } catch (const RecoveryJournalRecordError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input{data, size};
    roundTrip(input);
    if (size >= 26) {
        RecoveryJournalRecordCodec::Record sealed{};
        std::copy_n(data, 26, sealed.begin());
        unsigned int length = 0;
        EVP_Digest(sealed.data(), 26, sealed.data() + 26, &length, EVP_sha256(), nullptr);
        roundTrip(sealed);
    }
    return 0;
}
