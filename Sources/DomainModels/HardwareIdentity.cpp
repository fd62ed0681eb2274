#include <DomainModels/EnumRawValues.hpp>
#include <DomainModels/HardwareIdentity.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

std::string_view rawValue(CPUArchitecture architecture) {
    return rawValueIn(cpuArchitectureRawValues, architecture);
}

std::optional<CPUArchitecture> cpuArchitectureFromRawValue(std::string_view raw) {
    return caseWithRawValue(cpuArchitectureRawValues, raw);
}

bool HardwareIdentity::operator==(const HardwareIdentity& other) const {
    if (!text::canonicallyEqual(modelIdentifier, other.modelIdentifier) ||
        architecture != other.architecture) {
        return false;
    }
    if (processorName.has_value() != other.processorName.has_value() ||
        (processorName && !text::canonicallyEqual(*processorName, *other.processorName))) {
        return false;
    }
    return physicalMemoryBytes == other.physicalMemoryBytes;
}

} // namespace orvella
