// Boot session identifiers from the system's boot time.
#include <CSystemBridge/CSystemBridge.h>
#include <Platform/Text/Text.hpp>
#include <Platform/UUID/UUID.hpp>
#include <TelemetryStore/BootSession.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>

namespace orvella::boot_session {

std::string currentBootSessionID() {
    std::uint64_t seconds = 0;
    std::uint32_t microseconds = 0;
    // A zero status means the boot time was read. The microseconds are not zero-padded, so 120 s
    // with 5 µs gives "120.5" and with 500000 µs gives "120.500000".
    if (ov_read_boot_time(&seconds, &microseconds) == 0) {
        return std::to_string(seconds) + "." + std::to_string(microseconds);
    }
    std::string identifier = UUID::random().uuidString();
    // The random identifier is lower-cased so the fallback always has the same form, whatever case
    // the UUID text comes in.
    std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "process-" + identifier;
}

std::string sanitizedBootSessionID(std::string_view identifier) {
    // Disallowed characters are filtered out first and the result is then cut to 128, so dropped
    // characters do not use up the length.
    const std::string kept = text::prefixCharacters(text::keepingIdentifierScalars(identifier), 128);
    return kept.empty() ? std::string("unknown") : kept;
}

} // namespace orvella::boot_session
