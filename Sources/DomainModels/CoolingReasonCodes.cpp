// Limits and comparison shared by the cooling records' lists of reason codes.
#include <DomainModels/CoolingReasonCodes.hpp>
#include <Platform/Text/Text.hpp>
#include <cmath>

namespace orvella::cooling_codes {

std::vector<std::string> limited(std::vector<std::string> codes) {
    if (codes.size() > maximumCodeCount) {
        codes.resize(maximumCodeCount);
    }
    for (auto& code : codes) {
        // A code of at most 120 bytes cannot hold more than 120 characters.
        if (code.size() > maximumCodeLength) {
            code = text::prefixCharacters(code, maximumCodeLength);
        }
    }
    return codes;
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
