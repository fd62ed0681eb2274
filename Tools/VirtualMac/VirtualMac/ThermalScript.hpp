// A timed list of loads and temperature pins that drives the thermal model the same way every run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::virtualmac {

struct ThermalScriptStep {
    enum class Kind { load, pinTemperature, releaseTemperature };

    std::uint64_t atNanoseconds = 0; // after the script starts
    Kind kind = Kind::load;
    double value = 0; // the load (0 to 1) or the pinned die temperature in °C

    friend bool operator==(const ThermalScriptStep&, const ThermalScriptStep&) = default;
};

class ThermalScript {
public:
    ThermalScript() = default;
    explicit ThermalScript(std::vector<ThermalScriptStep> steps) : steps_(std::move(steps)) {}

    // Steps separated by ";" or new lines, in time order:
    //   <seconds> load <fraction 0..1>
    //   <seconds> temperature <celsius -20..150>
    //   <seconds> temperature free
    // A malformed text gives the error message of its first bad step.
    static std::variant<ThermalScript, std::string> parse(std::string_view text);

    const std::vector<ThermalScriptStep>& steps() const { return steps_; }

    friend bool operator==(const ThermalScript&, const ThermalScript&) = default;

private:
    std::vector<ThermalScriptStep> steps_;
};

// A decimal number as the control texts write them ("0.25", "-1", "nan", "inf"); none for anything else.
std::optional<double> parseNumber(std::string_view text);

} // namespace orvella::virtualmac
