// Case names of the embedded service status.
#include <AppAgentContracts/EmbeddedServiceStatus.hpp>

namespace orvella {

std::string_view rawValue(EmbeddedServiceStatus status) {
    return rawValueIn(embeddedServiceStatusCases, status);
}

} // namespace orvella
