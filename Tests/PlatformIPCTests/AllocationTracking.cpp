// Replaces the global allocation functions of the test program (in a file of their own, so that no
// caller is inlined against them).
#include "AllocationTracking.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largest{0};
}

namespace orvella::test {
void resetLargestAllocation() {
    largest = 0;
}
std::size_t largestAllocation() {
    return largest.load();
}
} // namespace orvella::test

void* operator new(std::size_t size) {
    auto seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc{};
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
