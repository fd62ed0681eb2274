// Boot session identifiers from the kernel's boot time.
#include <Platform/Text/Text.hpp>
#include <Platform/UUID/UUID.hpp>
#include <TelemetryStore/BootSession.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>

namespace orvella::boot_session {

std::optional<BootTime> bootTimeFromStatistics(std::string_view text) {
    static constexpr std::string_view key = "btime ";
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with(key)) {
            const std::string_view digits = line.substr(key.size());
            std::uint64_t seconds = 0;
            const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (error != std::errc{} || rest != digits.data() + digits.size() || digits.empty()) {
                return std::nullopt;
            }
            return BootTime{seconds, 0};
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::string currentBootSessionID() {
    std::ifstream file{"/proc/stat", std::ios::binary};
    const std::string text{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
    if (const auto boot = bootTimeFromStatistics(text)) {
        return std::to_string(boot->seconds) + "." + std::to_string(boot->microseconds);
    }
    std::string identifier = UUID::random().uuidString();
    std::transform(identifier.begin(), identifier.end(), identifier.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "process-" + identifier;
}

std::string sanitizedBootSessionID(std::string_view identifier) {
    const std::string kept = text::prefixCharacters(text::keepingIdentifierScalars(identifier), 128);
    return kept.empty() ? std::string("unknown") : kept;
}

} // namespace orvella::boot_session
