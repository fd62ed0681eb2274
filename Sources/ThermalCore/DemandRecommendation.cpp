// Construction and coding of demand recommendations.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/DemandRecommendation.hpp>
#include <cmath>
#include <utility>

namespace orvella {

// Clamps before delegating to the private constructor: 1.4 becomes 1, −0.2 becomes 0, NaN becomes
// 0.
DemandRecommendation::DemandRecommendation(CoolingMode mode, double normalizedDemand,
                                           std::vector<std::string> reasonCodes, bool simulationOnly)
    : DemandRecommendation(Unchecked{}, mode,
                           std::isfinite(normalizedDemand) ? clamped(normalizedDemand, 0.0, 1.0) : 0.0,
                           std::move(reasonCodes), simulationOnly) {}

// No clamping, so decodeValue hands back a demand outside 0...1 as read instead of turning it into
// 0 or 1.
DemandRecommendation DemandRecommendation::stored(CoolingMode mode, double normalizedDemand,
                                                  std::vector<std::string> reasonCodes, bool simulationOnly) {
    return DemandRecommendation(Unchecked{}, mode, normalizedDemand, std::move(reasonCodes), simulationOnly);
}

// The demand is written as held, so one built through stored with an out-of-range value is encoded
// out of range too.
void encodeValue(CodingValue& out, const DemandRecommendation& recommendation) {
    KeyedEncoder encoder(out);
    encoder.encode("mode", recommendation.mode());
    encoder.encode("normalizedDemand", recommendation.normalizedDemand());
    encoder.encode("reasonCodes", recommendation.reasonCodes());
    encoder.encode("simulationOnly", recommendation.simulationOnly());
}

DemandRecommendation decodeValue(const Decoder& in, As<DemandRecommendation>) {
    const KeyedDecoder decoder(in);
    const auto mode = decoder.decode<CoolingMode>("mode");
    const auto demand = decoder.decode<double>("normalizedDemand");
    auto codes = decoder.decode<std::vector<std::string>>("reasonCodes");
    const auto simulationOnly = decoder.decode<bool>("simulationOnly");
    return DemandRecommendation::stored(mode, demand, std::move(codes), simulationOnly);
}

} // namespace orvella
