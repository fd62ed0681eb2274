/*
 * Converts CPU architectures to and from their raw strings through cpuArchitectureCases, compares
 * hardware identities and codes them as keyed objects. Text fields compare with
 * text::canonicallyEqual rather than byte equality. The architecture is stored as its raw string
 * and decoded through decodeStringRawValue, which is given the lookup function and the name
 * "CPUArchitecture".
 */
#include <DomainModels/HardwareIdentity.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(CPUArchitecture architecture) {
    return rawValueIn(cpuArchitectureCases, architecture);
}

std::optional<CPUArchitecture> cpuArchitectureFromRawValue(std::string_view raw) {
    return caseWithRawValue(cpuArchitectureCases, raw);
}

// Equal only when the model identifiers match canonically, the architectures and memory sizes are
// identical, and the processor names are both absent or both present and canonically equal. A name
// on only one side makes the identities differ.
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

void encodeValue(CodingValue& out, CPUArchitecture architecture) {
    encodeValue(out, rawValue(architecture));
}

CPUArchitecture decodeValue(const Decoder& in, As<CPUArchitecture>) {
    return decodeStringRawValue<CPUArchitecture>(in, "CPUArchitecture", cpuArchitectureFromRawValue);
}

void encodeValue(CodingValue& out, const HardwareIdentity& identity) {
    KeyedEncoder object(out);
    object.encode("modelIdentifier", identity.modelIdentifier);
    object.encode("architecture", identity.architecture);
    object.encodeIfPresent("processorName", identity.processorName);
    object.encode("physicalMemoryBytes", identity.physicalMemoryBytes);
}

// processorName is the only key read with decodeIfPresent, so a missing one leaves it empty. The
// other three use plain decode.
HardwareIdentity decodeValue(const Decoder& in, As<HardwareIdentity>) {
    const KeyedDecoder object(in);
    HardwareIdentity identity;
    identity.modelIdentifier = object.decode<std::string>("modelIdentifier");
    identity.architecture = object.decode<CPUArchitecture>("architecture");
    identity.processorName = object.decodeIfPresent<std::string>("processorName");
    identity.physicalMemoryBytes = object.decode<std::uint64_t>("physicalMemoryBytes");
    return identity;
}

} // namespace orvella
