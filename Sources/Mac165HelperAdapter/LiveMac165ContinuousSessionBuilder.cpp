// The live session builder.
#include <Mac165HelperAdapter/Mac165ContinuousSessionBuilding.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>

namespace orvella {

// Builds a fresh Mac165ContinuousControlSession on every call; anything its construction throws
// reaches the caller, where the bootstrap answers unavailable.
std::unique_ptr<Mac165ContinuousSessionControlling> LiveMac165ContinuousSessionBuilder::makeSession() {
    return std::make_unique<Mac165ContinuousControlSession>();
}

} // namespace orvella
