// The machine's facts as the device's facts channel gives them: a facts text and a system version file,
// split at the first zero byte. A snapshot comes out with a non-empty model and build and a version of
// three numbers that reads back to itself, or the reading fails with the environment's error.
#include <SMCWriteCandidate/HostMac165RuntimeEnvironment.hpp>
#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <algorithm>
#include <cstdlib>
#include <string_view>

using namespace orvella;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* end = data + size;
    const auto* zero = std::find(data, end, std::uint8_t{0});
    const std::string_view facts(reinterpret_cast<const char*>(data), static_cast<std::size_t>(zero - data));
    std::optional<std::vector<std::uint8_t>> file;
    if (zero != end) {
        file.emplace(zero + 1, end);
    }
    try {
        const auto snapshot = mac165SnapshotFromMachineFacts(facts, file);
        if (snapshot.modelIdentifier.empty() || snapshot.operatingSystemBuild.empty() ||
            mac165OperatingSystemVersionText(snapshot.operatingSystemVersion) !=
                snapshot.operatingSystemVersion) {
            std::abort();
        }
    } catch (const Mac165RuntimeEnvironmentError&) {
    }
    try {
        mac165SysctlText(std::vector<std::uint8_t>(data, end));
    } catch (const Mac165RuntimeEnvironmentError&) {
    }
    operatingSystemMajor(facts);
    return 0;
}
