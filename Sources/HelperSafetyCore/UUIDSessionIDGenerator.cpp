// Random session identifiers.
#include <HelperSafetyCore/UUIDSessionIDGenerator.hpp>

namespace orvella {

SessionID UUIDSessionIDGenerator::makeSessionID() {
    return SessionID{UUID::random()};
}

} // namespace orvella
