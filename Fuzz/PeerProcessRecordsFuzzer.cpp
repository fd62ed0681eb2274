// The readers of a peer's /proc records that the peer check uses: its status and its mount table. A process
// names itself and the folders it mounts on.
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella::codeidentity;
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    (void)effectiveIdsOfProcess(text);
    for (const std::uint64_t mount : {0ULL, 1ULL, 22ULL, 18446744073709551615ULL}) {
        // A type is one field of one line: never longer than the table, never holding a blank.
        if (const auto type = filesystemTypeOfMount(text, mount);
            type &&
            (type->empty() || type->size() > size || type->find_first_of(" \n") != std::string::npos)) {
            std::abort();
        }
    }
    return 0;
}
