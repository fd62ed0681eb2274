// Operation bytes of the wire messages, taken from a table of cases rather than variant positions.
#include <AgentHelperIPC/AgentHelperWireRequest.hpp>
#include <AgentHelperIPC/AgentHelperWireResponse.hpp>
#include <RuntimePrimitives/Overloaded.hpp>

namespace orvella {
namespace {} // namespace

// Maps each request case to its operation byte by matching the case's type, so reordering the
// variant's alternatives leaves the bytes unchanged, and leaving any of the five cases out of the
// Overloaded set stops std::visit from compiling.
AgentHelperWireOperation AgentHelperWireRequest::operation() const {
    using Operation = AgentHelperWireOperation;
    return std::visit(Overloaded{[](const Acquire&) { return Operation::acquire; },
                                 [](const Update&) { return Operation::update; },
                                 [](const Restore&) { return Operation::restore; },
                                 [](const Release&) { return Operation::release; },
                                 [](const Health&) { return Operation::health; }},
                      value);
}

// Acquisition and Restoration carry the acquire and restore bytes, so a response has the same
// operation byte as the request it answers even though its case names differ and health is
// declared first.
AgentHelperWireOperation AgentHelperWireResponse::operation() const {
    using Operation = AgentHelperWireOperation;
    return std::visit(Overloaded{[](const Health&) { return Operation::health; },
                                 [](const Acquisition&) { return Operation::acquire; },
                                 [](const Update&) { return Operation::update; },
                                 [](const Restoration&) { return Operation::restore; },
                                 [](const Release&) { return Operation::release; }},
                      value);
}

} // namespace orvella
