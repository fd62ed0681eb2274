// Bounding the workload cooling signal.
#include <RuntimePrimitives/Clamping.hpp>
#include <WorkloadSignatures/WorkloadCoolingSignal.hpp>
#include <cmath>
#include <utility>

namespace orvella {

// The finiteness test runs before clamping, so clamped never sees a NaN or an infinity; a finite
// 0.35 is stored as 0.2 and −0.1 as 0.
WorkloadCoolingSignal::WorkloadCoolingSignal(double normalizedFloor, std::vector<std::string> reasonCodes)
    : normalizedFloor_(std::isfinite(normalizedFloor) ? clamped(normalizedFloor, 0.0, maximumFloor) : 0.0),
      reasonCodes_(std::move(reasonCodes)) {
    // Truncation keeps the first codes in their given order: ten codes become eight, and eight or
    // fewer stay as given.
    if (reasonCodes_.size() > maximumReasonCodes) {
        reasonCodes_.resize(maximumReasonCodes);
    }
}

} // namespace orvella
