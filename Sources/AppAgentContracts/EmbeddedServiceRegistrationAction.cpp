// Case names of the registration action.
#include <AppAgentContracts/EmbeddedServiceRegistrationAction.hpp>

namespace orvella {

std::string_view rawValue(EmbeddedServiceRegistrationAction action) {
    return rawValueIn(embeddedServiceRegistrationActionCases, action);
}

} // namespace orvella
