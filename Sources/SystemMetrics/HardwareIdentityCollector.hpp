// The machine's identity, read once at start: model, processor, memory, operating system, and whether it
// is a preview release or a virtual machine.
#pragma once

#include <DomainModels/HardwareIdentity.hpp>
#include <DomainModels/OperatingSystemIdentity.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

struct HardwareIdentityReport {
    HardwareIdentity hardware;
    OperatingSystemIdentity operatingSystem;
    bool virtualized = false;
};

class HardwareIdentityCollector {
public:
    // Never fails: what cannot be read takes its documented default.
    HardwareIdentityReport collect() const;

    // One text fact of the system bridge; none when it fails or is empty. Invalid UTF-8 is repaired.
    static std::optional<std::string> sysctlString(const char* name);
    // Whether the system version file marks a preview ("ProductVersionExtra" holding beta, seed, preview,
    // release candidate or rc, in any letter case). An unreadable or malformed file is no preview.
    static bool isPreviewOS();
    static bool isPreviewSystemVersion(std::string_view propertyList);
    // A model text that says "virtual" (any letter case), else the hypervisor flag.
    static bool isVirtualized(std::string_view model);
    // "15.5" -> "15.5.0": always three numbers; none for a text that does not start with a number.
    static std::optional<std::string> threePartVersion(std::string_view version);
};

} // namespace orvella
