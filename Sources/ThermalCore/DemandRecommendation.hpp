// What one cooling mode would ask of the fans now, with the reasons behind it.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <ThermalCore/CoolingMode.hpp>
#include <string>
#include <vector>

namespace orvella {

class DemandRecommendation {
public:
    // A non-finite demand becomes 0 and a finite one is clamped to 0...1; the rest is kept as given.
    DemandRecommendation(CoolingMode mode, double normalizedDemand, std::vector<std::string> reasonCodes,
                         bool simulationOnly);
    // The fields exactly as given, as a decoder reads them.
    static DemandRecommendation stored(CoolingMode mode, double normalizedDemand,
                                       std::vector<std::string> reasonCodes, bool simulationOnly);

    CoolingMode mode() const { return mode_; }
    double normalizedDemand() const { return normalizedDemand_; }
    const std::vector<std::string>& reasonCodes() const { return reasonCodes_; }
    bool simulationOnly() const { return simulationOnly_; }

    bool operator==(const DemandRecommendation& other) const = default;

private:
    struct Unchecked {};
    DemandRecommendation(Unchecked, CoolingMode mode, double normalizedDemand,
                         std::vector<std::string> reasonCodes, bool simulationOnly)
        : mode_(mode), normalizedDemand_(normalizedDemand), reasonCodes_(std::move(reasonCodes)),
          simulationOnly_(simulationOnly) {}

    CoolingMode mode_;
    double normalizedDemand_;
    std::vector<std::string> reasonCodes_;
    bool simulationOnly_;
};

class Decoder;

// Keys "mode", "normalizedDemand", "reasonCodes", "simulationOnly", all required; decoding keeps the
// values as written.
void encodeValue(CodingValue& out, const DemandRecommendation& recommendation);
DemandRecommendation decodeValue(const Decoder& in, As<DemandRecommendation>);

} // namespace orvella
