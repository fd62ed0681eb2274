// Identity from the system bridge's facts and the system version file.
#include <CSystemBridge/CSystemBridge.h>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <Platform/Text/Text.hpp>
#include <SystemMetrics/HardwareIdentityCollector.hpp>
#include <charconv>
#include <cstring>
#include <vector>

namespace orvella {

namespace {

// Room for any system version file; a larger one is not one.
constexpr std::uint32_t propertyListCapacity = 64 * 1024;

CPUArchitecture architectureNamed(const std::optional<std::string>& machine) {
    // An exact, case-sensitive match; a missing value or any other text gives unknown.
    if (machine == "arm64") {
        return CPUArchitecture::arm64;
    }
    if (machine == "x86_64") {
        return CPUArchitecture::x86_64;
    }
    return CPUArchitecture::unknown;
}

} // namespace

std::optional<std::string> HardwareIdentityCollector::sysctlString(const char* name) {
    // A zeroed buffer, with strnlen capping the length at 256 even if the bridge leaves no
    // terminator.
    char buffer[256]{};
    // Any nonzero status from the bridge means there is no value.
    if (ov_copy_sysctl_string(name, buffer, sizeof buffer) != 0) {
        return std::nullopt;
    }
    // Repairs the text before the empty check, so an empty result after repair also gives none.
    auto text = text::repairedUTF8({buffer, ::strnlen(buffer, sizeof buffer)});
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

bool HardwareIdentityCollector::isPreviewSystemVersion(std::string_view propertyList) {
    try {
        // Malformed input throws PropertyListError, which the catch below turns into "not a
        // preview".
        const auto document = readXMLPropertyList(propertyList);
        if (document.kind() != PropertyListValue::Kind::dictionary) {
            return false;
        }
        const auto* extra = document.find("ProductVersionExtra");
        if (extra == nullptr || extra->kind() != PropertyListValue::Kind::string) {
            return false;
        }
        const auto lowered = text::lowercased(text::repairedUTF8(extra->string()));
        // A substring match on the lowered text, where the first marker found decides; for
        // example, "(Beta 2)" becomes "(beta 2)" and matches beta.
        for (const std::string_view marker : {"beta", "seed", "preview", "release candidate", "rc"}) {
            if (lowered.find(marker) != std::string::npos) {
                return true;
            }
        }
        return false;
    } catch (const PropertyListError&) {
        return false;
    }
}

bool HardwareIdentityCollector::isPreviewOS() {
    std::vector<char> buffer(propertyListCapacity);
    std::uint32_t length = 0;
    // A failed copy from the bridge counts as not a preview.
    if (ov_copy_system_version_property_list(buffer.data(), propertyListCapacity, &length) != 0) {
        return false;
    }
    // Parses only the length the bridge reported, never the rest of the buffer.
    return isPreviewSystemVersion({buffer.data(), length});
}

bool HardwareIdentityCollector::isVirtualized(std::string_view model) {
    // The model text is checked first, and the hypervisor sysctl is read only when the text does
    // not contain "virtual"; a failed read counts as not virtual.
    if (text::lowercased(text::repairedUTF8(model)).find("virtual") != std::string::npos) {
        return true;
    }
    std::uint64_t present = 0;
    return ov_read_sysctl_u64("kern.hv_vmm_present", &present) == 0 && present != 0;
}

std::optional<std::string> HardwareIdentityCollector::threePartVersion(std::string_view version) {
    std::string result;
    int parts = 0;
    while (parts < 3) {
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), number);
        // Stops at a non-digit or at a number too large for 32 bits; from_chars takes no sign or
        // space, so a text starting with one gives no parts.
        if (error != std::errc{}) {
            break;
        }
        result += (parts == 0 ? "" : ".") + std::to_string(number);
        ++parts;
        version.remove_prefix(static_cast<std::size_t>(end - version.data()));
        // Any character after a number other than a dot ends the parse, and the rest of the text
        // is ignored.
        if (!version.starts_with('.')) {
            break;
        }
        version.remove_prefix(1);
    }
    if (parts == 0) {
        return std::nullopt;
    }
    for (; parts < 3; ++parts) {
        result += ".0";
    }
    return result;
}

HardwareIdentityReport HardwareIdentityCollector::collect() const {
    HardwareIdentityReport report;
    report.hardware.modelIdentifier = sysctlString("hw.model").value_or("Unknown Mac");
    report.hardware.processorName = sysctlString("machdep.cpu.brand_string");
    // The fallback name is used only when there is no brand string and hw.optional.arm64 reads
    // exactly 1.
    if (!report.hardware.processorName) {
        std::uint64_t arm64 = 0;
        if (ov_read_sysctl_u64("hw.optional.arm64", &arm64) == 0 && arm64 == 1) {
            report.hardware.processorName = "Apple Silicon";
        }
    }
    std::uint64_t memory = 0;
    // Zero when the memory size cannot be read.
    report.hardware.physicalMemoryBytes = ov_read_sysctl_u64("hw.memsize", &memory) == 0 ? memory : 0;
    // The machine's own architecture: the certified machine says arm64, a Linux host says what it is.
    report.hardware.architecture = architectureNamed(sysctlString("hw.machine"));

    const auto productVersion = sysctlString("kern.osproductversion");
    // Gives "0.0.0" both when the sysctl is missing and when its text does not start with a
    // number.
    report.operatingSystem.version =
        (productVersion ? threePartVersion(*productVersion) : std::nullopt).value_or("0.0.0");
    report.operatingSystem.build = sysctlString("kern.osversion").value_or("unknown");
    report.operatingSystem.isPreview = isPreviewOS();
    // Uses the model text set above, which may be the "Unknown Mac" default.
    report.virtualized = isVirtualized(report.hardware.modelIdentifier);
    return report;
}

} // namespace orvella
