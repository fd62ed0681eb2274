// Random acquire request identifiers.
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <Platform/UUID/UUID.hpp>

namespace orvella {

RequestID UUIDControlRequestIDGenerator::makeRequestID() {
    return RequestID(UUID::random());
}

} // namespace orvella
