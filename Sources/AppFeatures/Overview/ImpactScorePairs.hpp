// The four component scores of one process on the impact screen, as title and percentage pairs.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <QtCore/QString>
#include <array>

namespace orvella {

struct ImpactScorePair {
    QString title;
    // The locale's whole percentage, halves to even, or "—" when the score is not finite.
    QString value;
};

// Sustained, Thermal, Recurring and Confidence, always in this order.
std::array<ImpactScorePair, 4> impactScorePairs(const ProcessImpact& impact);

} // namespace orvella
