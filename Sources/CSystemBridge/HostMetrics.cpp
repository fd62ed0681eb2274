// Machine facts, boot time, CPU ticks, memory, load, thermal pressure and the system version file.
#include <CSystemBridge/CSystemBridge.h>
#include <CSystemBridge/DeviceLink.hpp>
#include <CSystemBridge/KernelFiles.hpp>
#include <CSystemBridge/ProcTexts.hpp>
#include <Platform/Paths/Paths.hpp>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/utsname.h>
#include <unistd.h>

namespace orvella::bridge {
namespace {

// The device's fact for a system name, where the two names differ.
std::string_view deviceFactName(std::string_view name) {
    // Only these two names differ on the device: hw.machine is asked for as os.architecture and
    // kern.osproductversion as os.version, while any other name, such as hw.model, is looked up as
    // it stands.
    if (name == "hw.machine") {
        return "os.architecture";
    }
    if (name == "kern.osproductversion") {
        return "os.version";
    }
    return name;
}

// Strips only trailing newlines and spaces, so the firmware's "Model X\n" becomes "Model X", and a
// file holding nothing but blanks becomes empty and counts as no answer.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The host's own answer: firmware tables, the kernel's release and its CPU description.
std::optional<std::string> hostFact(std::string_view name) {
    // When uname fails, machine stays empty. hw.machine then has no answer, hw.optional.arm64
    // reads "0", and neither kernel release name can match.
    utsname system{};
    const bool haveSystem = ::uname(&system) == 0;
    const std::string_view machine = haveSystem ? system.machine : "";
    if (name == "hw.model") {
        // The product name is capped at 4096 bytes; a larger or unreadable file gives no answer.
        auto product = readTextFile(paths::sysDirectory() / "class/dmi/id/product_name", 4096);
        if (!product || trimmed(*product).empty()) {
            return std::nullopt;
        }
        return trimmed(std::move(*product));
    }
    if (name == "hw.machine") {
        if (machine.empty()) {
            return std::nullopt;
        }
        // The kernel's "aarch64" is reported as "arm64"; any other machine name, such as "x86_64",
        // passes through unchanged.
        return std::string{machine == "aarch64" ? "arm64" : machine};
    }
    if (name == "hw.optional.arm64") {
        // Both spellings count as 64-bit ARM. Every other machine, including an unknown one, reads
        // "0".
        return std::string{machine == "aarch64" || machine == "arm64" ? "1" : "0"};
    }
    // Both names come from one read of cpuinfo. hv_vmm_present is answered even when the model
    // name is missing, which is only needed for the brand string.
    if (name == "machdep.cpu.brand_string" || name == "kern.hv_vmm_present") {
        const auto cpuinfo = readProcFile("cpuinfo");
        if (!cpuinfo) {
            return std::nullopt;
        }
        const auto information = parseCPUInformation(*cpuinfo);
        if (name == "kern.hv_vmm_present") {
            return std::string{information.hypervisor ? "1" : "0"};
        }
        if (information.modelName.empty()) {
            return std::nullopt;
        }
        return std::string{information.modelName};
    }
    // kern.osversion is the whole release, for example "6.1.0-18-amd64", while
    // kern.osproductversion keeps only its leading numbers, "6.1.0".
    if (name == "kern.osversion" && haveSystem) {
        return std::string{system.release};
    }
    if (name == "kern.osproductversion" && haveSystem) {
        return releaseNumbers(system.release);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> memoryTotalBytes() {
    const auto meminfo = readProcFile("meminfo");
    return meminfo ? parseMemoryInformation(*meminfo).totalBytes : std::nullopt;
}

// Memory size is always the real host's: the processes' resident sizes it is compared with are real.
std::optional<std::string> fact(std::string_view name) {
    // Handled before the device is asked, so the memory size never comes from the device's facts.
    if (name == "hw.memsize") {
        const auto total = memoryTotalBytes();
        return total ? std::optional<std::string>{std::to_string(*total)} : std::nullopt;
    }
    // Once the device answers, its facts are the only source: a name it lacks has no answer and
    // does not fall back to the host. The host is asked only when the device request itself fails.
    if (const auto facts = deviceRequest("facts")) {
        const auto value = factNamed(*facts, deviceFactName(name));
        return value ? std::optional<std::string>{std::string{*value}} : std::nullopt;
    }
    return hostFact(name);
}

} // namespace
} // namespace orvella::bridge

using namespace orvella::bridge;

// Fails with -1 on a null argument, a missing fact, or text that is not wholly one unsigned
// decimal: "1.5", "-1", " 7" and a value past 64 bits all fail. *value is written only on success.
extern "C" int32_t ov_read_sysctl_u64(const char* name, uint64_t* value) {
    if (name == nullptr || value == nullptr) {
        return -1;
    }
    const auto text = fact(name);
    if (!text) {
        return -1;
    }
    uint64_t parsed = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    if (error != std::errc{} || end != text->data() + text->size() || text->empty()) {
        return -1;
    }
    *value = parsed;
    return 0;
}

extern "C" int32_t ov_copy_sysctl_string(const char* name, char* buffer, uint32_t size) {
    if (name == nullptr || buffer == nullptr || size == 0) {
        return -1;
    }
    const auto text = fact(name);
    // Like the system call, a value that does not fit with its NUL fails rather than being cut.
    if (!text || text->size() + 1 > size) {
        // The buffer is emptied on failure (size is at least 1 here), so a caller never reads old
        // text. For example, "arm64" needs a size of 6; a size of 5 fails.
        buffer[0] = '\0';
        return -1;
    }
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    buffer[size - 1] = '\0';
    return 0;
}

// /proc/stat's btime is whole seconds, so microseconds is always 0. Returns -1 for null arguments
// and -2 when the file or its btime line cannot be read.
extern "C" int32_t ov_read_boot_time(uint64_t* seconds, uint32_t* microseconds) {
    if (seconds == nullptr || microseconds == nullptr) {
        return -1;
    }
    // /proc/stat's boot time stays the same for the whole boot; one derived from the clocks would drift.
    const auto stat = readProcFile("stat");
    const auto boot = stat ? parseBootTime(*stat) : std::nullopt;
    if (!boot) {
        return -2;
    }
    *seconds = *boot;
    *microseconds = 0;
    return 0;
}

// The counters are zeroed first. A later failure (-3 without MemTotal, -4 without MemFree, -5 when
// the page size query fails) leaves the ticks already written and zero in the memory fields.
extern "C" int32_t ov_read_host_counters(OVHostCounters* counters) {
    if (counters == nullptr) {
        return -1;
    }
    *counters = OVHostCounters{};
    const auto stat = readProcFile("stat");
    const auto ticks = stat ? parseCPUTicks(*stat) : std::nullopt;
    if (!ticks) {
        return -2;
    }
    counters->user_ticks = ticks->user;
    counters->system_ticks = ticks->system;
    counters->idle_ticks = ticks->idle;
    counters->nice_ticks = ticks->nice;

    const auto meminfo = readProcFile("meminfo");
    const auto memory = meminfo ? parseMemoryInformation(*meminfo) : MemoryInformation{};
    if (!memory.totalBytes) {
        return -3;
    }
    const uint64_t total = *memory.totalBytes;
    if (!memory.freeBytes) {
        return -4;
    }
    if (::sysconf(_SC_PAGESIZE) <= 0) {
        return -5;
    }
    // MemFree above MemTotal counts as nothing free, so used is then the whole total rather than a
    // wrapped-around unsigned difference.
    const uint64_t freeBytes = *memory.freeBytes > total ? 0 : *memory.freeBytes;
    counters->memory_total_bytes = total;
    counters->memory_used_bytes = total - freeBytes;

    const auto loadavg = readProcFile("loadavg");
    // A missing or unreadable load average reads as 0 and does not fail the call.
    counters->load_average_1m = loadavg ? parseLoadAverage(*loadavg).value_or(0) : 0;
    return 0;
}

extern "C" int32_t ov_read_thermal_state(int32_t* state) {
    if (state == nullptr) {
        return -1;
    }
    const auto pressure = deviceRequest("thermal-pressure");
    if (!pressure) {
        return -2;
    }
    // The reply must match one of these exactly, trailing newline included: "serious\n" gives 2,
    // while "serious" without the newline, or any other text, gives -2 and leaves *state
    // untouched.
    constexpr std::string_view levels[] = {"nominal\n", "fair\n", "serious\n", "critical\n"};
    for (int32_t level = 0; level < 4; ++level) {
        if (*pressure == levels[level]) {
            *state = level;
            return 0;
        }
    }
    return -2;
}

extern "C" int32_t ov_copy_system_version_property_list(char* buffer, uint32_t size, uint32_t* length) {
    if (buffer == nullptr || length == nullptr || size == 0) {
        return -1;
    }
    // Cleared before the request, so every failure leaves an empty string and a length of 0.
    buffer[0] = '\0';
    *length = 0;
    const auto text = deviceRequest("system-version-plist");
    if (!text) {
        return -2;
    }
    // Returns -3 when the buffer cannot hold the text and its NUL. *length then counts the text
    // without the NUL.
    if (text->size() + 1 > size) {
        return -3;
    }
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    *length = static_cast<uint32_t>(text->size());
    return 0;
}
