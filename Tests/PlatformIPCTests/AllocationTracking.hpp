// The largest single allocation since the last reset: shows that an announced length was not allocated.
#pragma once

#include <cstddef>

namespace orvella::test {

void resetLargestAllocation();
std::size_t largestAllocation();

} // namespace orvella::test
