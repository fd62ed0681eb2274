// The largest single allocation since the last reset: shows that an announced length was not allocated;
// and the most bytes held at once through new: shows that a peer cannot grow the process without bound.
#pragma once

#include <cstddef>

namespace orvella::test {

void resetLargestAllocation();
std::size_t largestAllocation();

// Bytes allocated through new and not yet deleted, and the most of them since the last reset.
std::size_t liveAllocatedBytes();
void resetPeakAllocatedBytes();
std::size_t peakAllocatedBytes();

} // namespace orvella::test
