// Limits and comparison shared by the records' lists of reason codes and other short texts.
#include <DomainModels/CoolingReasonCodes.hpp>
#include <Platform/Text/Text.hpp>
#include <cmath>

namespace orvella::cooling_codes {

std::vector<std::string> limitedList(std::vector<std::string> entries, std::size_t maximumCount,
                                     std::size_t maximumCharacters) {
    if (entries.size() > maximumCount) {
        entries.resize(maximumCount);
    }
    for (auto& entry : entries) {
        // An entry of at most N bytes cannot hold more than N characters.
        if (entry.size() > maximumCharacters) {
            entry = text::prefixCharacters(entry, maximumCharacters);
        }
    }
    return entries;
}

std::vector<std::string> limited(std::vector<std::string> codes) {
    return limitedList(std::move(codes), maximumCodeCount, maximumCodeLength);
}

bool listsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!text::canonicallyEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<double> limitedOptionalDemand(std::optional<double> demand) {
    if (!demand || !std::isfinite(*demand)) {
        return std::nullopt;
    }
    if (*demand <= 0.0) {
        return 0.0;
    }
    if (*demand > 1.0) {
        return 1.0;
    }
    return demand;
}

} // namespace orvella::cooling_codes
