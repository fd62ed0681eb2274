#include <DomainModels/CapabilitySnapshot.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool CapabilitySnapshot::operator==(const CapabilitySnapshot& other) const {
    return hardware == other.hardware && operatingSystem == other.operatingSystem &&
           cooling == other.cooling && generatedAt == other.generatedAt &&
           text::canonicallyEqual(registryDigest, other.registryDigest) &&
           agentConnected == other.agentConnected;
}

} // namespace orvella
