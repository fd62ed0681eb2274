// Replaces the global allocation functions of the test program (in a file of their own, so that no
// caller is inlined against them).
#include "AllocationTracking.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void raise(std::atomic<std::size_t>& mark, std::size_t value) {
    auto seen = mark.load(std::memory_order_relaxed);
    while (value > seen && !mark.compare_exchange_weak(seen, value)) {
    }
}
} // namespace

namespace orvella::test {
void resetLargestAllocation() {
    largest = 0;
}
std::size_t largestAllocation() {
    return largest.load();
}
std::size_t liveAllocatedBytes() {
    return live.load();
}
void resetPeakAllocatedBytes() {
    peak = live.load();
}
std::size_t peakAllocatedBytes() {
    return peak.load();
}
} // namespace orvella::test

void* operator new(std::size_t size) {
    raise(largest, size);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        raise(peak, live.fetch_add(::malloc_usable_size(memory)) + ::malloc_usable_size(memory));
        return memory;
    }
    throw std::bad_alloc{};
}
void operator delete(void* memory) noexcept {
    if (memory != nullptr) {
        live.fetch_sub(::malloc_usable_size(memory));
    }
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}
