// Small helpers the runtime's sources and the agent's service share; private to this module.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace orvella {

// One more, stopping at the largest value.
std::uint64_t nextRevision(std::uint64_t revision);

// Every field of the snapshot, to be changed and built again.
DashboardSnapshot::Fields fieldsOf(const DashboardSnapshot& snapshot);

// The qualified name of a type ("orvella::WireCodecError"), as the log names an error's type.
std::string qualifiedTypeName(const std::type_info& type);

} // namespace orvella
