// The waiter of the live path: the calling thread sleeps, inside whatever locks it holds.
#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <chrono>
#include <thread>

namespace orvella {

void Mac165ThreadWaiter::wait(std::uint64_t nanoseconds) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

} // namespace orvella
