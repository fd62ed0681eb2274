#include <DomainModels/ProcessImpact.hpp>
#include <Platform/Text/Text.hpp>
#include <algorithm>

namespace orvella {

bool ProcessImpact::operator==(const ProcessImpact& other) const {
    return identity == other.identity && currentScore == other.currentScore &&
           sustainedScore == other.sustainedScore && thermalAssociation == other.thermalAssociation &&
           recurrenceScore == other.recurrenceScore && confidence == other.confidence &&
           cpuFraction == other.cpuFraction && memoryBytes == other.memoryBytes &&
           std::equal(
               evidence.begin(), evidence.end(), other.evidence.begin(), other.evidence.end(),
               [](const std::string& a, const std::string& b) { return text::canonicallyEqual(a, b); });
}

} // namespace orvella
