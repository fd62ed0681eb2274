// Small helpers the runtime's sources and the agent's service share; private to this module.
#pragma once

#include <DomainModels/DashboardSnapshot.hpp>
#include <TelemetryStore/TelemetryStore.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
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

// Logs what setting aside the history file found damaged (`damage`) did: "agent.telemetry_store_set_aside"
// with the damage and the new file name when it moved, "agent.telemetry_store_other_file_left_aside" with
// that name when another file that took its place stayed aside instead, nothing when nothing moved. The log
// keeps no paths: a file moved stays in the store's folder, under that name.
void recordSetAside(EventLogging& logger, const TelemetryStore::SetAsideResult& aside,
                    const TelemetryStoreError& damage);

} // namespace orvella
