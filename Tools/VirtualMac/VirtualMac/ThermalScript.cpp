// Parsing of thermal scripts.
#include <VirtualMac/ThermalScript.hpp>
#include <charconv>
#include <cmath>
#include <sstream>

namespace orvella::virtualmac {

// from_chars in its default general format accepts a leading minus and the "nan" and "inf"
// spellings, but not a leading plus or spaces. The whole text must be consumed, so "0.5s" gives
// none.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::variant<ThermalScript, std::string> ThermalScript::parse(std::string_view text) {
    std::vector<ThermalScriptStep> steps;
    // Turning semicolons into newlines makes "0 load 0.5; 10 temperature free" parse as two lines.
    std::string normalised{text};
    for (char& character : normalised) {
        if (character == ';') {
            character = '\n';
        }
    }
    std::istringstream lines{normalised};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words{line};
        std::string at, kind, argument, extra;
        // A line of only spaces yields no first word and is skipped rather than refused.
        if (!(words >> at)) {
            continue; // blank
        }
        const std::string step = "step \"" + line + "\": ";
        // Exactly three words are required; a fourth word is an error.
        if (!(words >> kind >> argument) || (words >> extra)) {
            return step + "expected <seconds> load|temperature <value>";
        }
        const auto seconds = parseNumber(at);
        // parseNumber accepts "nan" and "inf", so they are refused here. The 1e9 s ceiling keeps
        // the nanosecond product at 1e18 or less, inside the uint64 range.
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 1e9) {
            return step + "the time must be a number of seconds from 0";
        }
        // Rounded to the nearest nanosecond: 1.5 s becomes 1500000000.
        const auto nanoseconds = static_cast<std::uint64_t>(std::llround(*seconds * 1e9));
        // Equal times are allowed, and steps at the same instant keep their text order.
        if (!steps.empty() && nanoseconds < steps.back().atNanoseconds) {
            return step + "steps must be in time order";
        }
        const auto value = parseNumber(argument);
        if (kind == "load") {
            // Written as a negated range test so that NaN, which fails every comparison, is
            // refused.
            if (!value || !(*value >= 0 && *value <= 1)) {
                return step + "a load is a fraction from 0 to 1";
            }
            steps.push_back({nanoseconds, ThermalScriptStep::Kind::load, *value});
        } else if (kind == "temperature" && argument == "free") {
            steps.push_back({nanoseconds, ThermalScriptStep::Kind::releaseTemperature, 0});
        } else if (kind == "temperature") {
            if (!value || !(*value >= -20 && *value <= 150)) {
                return step + "a temperature is a number of °C from -20 to 150, or free";
            }
            steps.push_back({nanoseconds, ThermalScriptStep::Kind::pinTemperature, *value});
        } else {
            return step + "unknown kind \"" + kind + "\"";
        }
    }
    return ThermalScript{std::move(steps)};
}

} // namespace orvella::virtualmac
