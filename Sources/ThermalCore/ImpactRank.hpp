// The ordering key of process and application impacts.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <RuntimePrimitives/Clamping.hpp>
#include <cmath>

namespace orvella {

// 0.45 × current + 0.35 × sustained + 0.2 × thermal association, each term taken within 0...1 and a
// non-finite one counted as 0.
inline double impactRank(double currentScore, double sustainedScore, double thermalAssociation) {
    const auto unit = [](double value) { return std::isfinite(value) ? clamped(value, 0.0, 1.0) : 0.0; };
    return 0.45 * unit(currentScore) + 0.35 * unit(sustainedScore) + 0.2 * unit(thermalAssociation);
}

inline double impactRank(const ProcessImpact& impact) {
    return impactRank(impact.currentScore, impact.sustainedScore, impact.thermalAssociation);
}

} // namespace orvella
