// Which machine the system runs on.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

enum class CPUArchitecture { arm64, x86_64, unknown };

// rawValue and cpuArchitectureFromRawValue both look up this table. A new architecture needs a row
// here, and both counts of 3 must be raised.
inline constexpr EnumCaseTable<CPUArchitecture, std::string_view, 3> cpuArchitectureCases{{
    {CPUArchitecture::arm64, "arm64"},
    {CPUArchitecture::x86_64, "x86_64"},
    {CPUArchitecture::unknown, "unknown"},
}};
// The build fails unless listsEveryCaseOnce accepts this table.
static_assert(listsEveryCaseOnce(cpuArchitectureCases));
inline constexpr std::array<CPUArchitecture, 3> allCPUArchitectures = allCasesIn(cpuArchitectureCases);

std::string_view rawValue(CPUArchitecture architecture);
std::optional<CPUArchitecture> cpuArchitectureFromRawValue(std::string_view raw);

struct HardwareIdentity {
    std::string modelIdentifier;
    // A default-built identity has an empty model identifier, unknown architecture, no processor
    // name and zero memory.
    CPUArchitecture architecture = CPUArchitecture::unknown;
    std::optional<std::string> processorName;
    std::uint64_t physicalMemoryBytes = 0;

    // Defined out of line so that the string fields compare canonically instead of byte by byte.
    bool operator==(const HardwareIdentity& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, CPUArchitecture architecture);
CPUArchitecture decodeValue(const Decoder& in, As<CPUArchitecture>);
void encodeValue(CodingValue& out, const HardwareIdentity& identity);
HardwareIdentity decodeValue(const Decoder& in, As<HardwareIdentity>);

} // namespace orvella
