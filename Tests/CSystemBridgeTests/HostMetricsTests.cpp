// Host counters, boot time and machine facts: from fixture trees, from the device model, and live.
#include <CSystemBridge/CSystemBridge.h>
#include <Support/SystemBridgeTest.hpp>
#include <ctime>

namespace orvella::test {
namespace {

// The buffer is filled with 'x' first, so a failing call that leaves no empty text shows up. On
// failure the marker "<failed>" stands in for the text; on success c_str() cuts the copy at the
// first NUL and drops the unused fill.
std::string sysctlText(const char* name, uint32_t size = 256) {
    std::string buffer(size, 'x');
    if (ov_copy_sysctl_string(name, buffer.data(), size) != 0) {
        EXPECT_EQ(buffer[0], '\0') << name;
        return "<failed>";
    }
    return buffer.c_str();
}

class HostMetrics : public BridgeTest {};

// Counters fold like the stat parser: system is system plus irq (0 here) plus softirq 566, and
// idle is idle plus iowait 3508.
TEST_F(HostMetrics, CountersFromACapturedTree) {
    useProcTree("proc-host");
    OVHostCounters counters{};
    ASSERT_EQ(ov_read_host_counters(&counters), 0);
    EXPECT_EQ(counters.user_ticks, 1042967u);
    EXPECT_EQ(counters.nice_ticks, 96210u);
    EXPECT_EQ(counters.system_ticks, 147887u + 566);
    EXPECT_EQ(counters.idle_ticks, 504057u + 3508);
    // meminfo counts in kB, so each byte figure is the kB value times 1024; used is total minus
    // MemFree.
    EXPECT_EQ(counters.memory_total_bytes, 24682196ull * 1024);
    EXPECT_EQ(counters.memory_used_bytes, (24682196ull - 14716868ull) * 1024);
    EXPECT_DOUBLE_EQ(counters.load_average_1m, 8.57);

    uint64_t seconds = 0;
    // Microseconds start at 7 to show the call writes 0 rather than leaving the old value.
    uint32_t microseconds = 7;
    ASSERT_EQ(ov_read_boot_time(&seconds, &microseconds), 0);
    EXPECT_EQ(seconds, 1797110919u);
    EXPECT_EQ(microseconds, 0u);
}

// The steps run stat first, then meminfo. Each failing step has its own negative code, and the
// ticks already read stay in the record.
TEST_F(HostMetrics, EachFailingStepHasItsStatusAndKeepsWhatWasRead) {
    useProcTree("proc-host");
    EXPECT_EQ(ov_read_host_counters(nullptr), -1);
    uint64_t seconds = 0;
    EXPECT_EQ(ov_read_boot_time(&seconds, nullptr), -1);

    OVHostCounters counters{};
    writeProc("meminfo", "MemTotal: 1000 kB\n");
    // MemFree is missing: -4. The ticks from stat stay, but the memory fields are 0 even though
    // MemTotal was present.
    EXPECT_EQ(ov_read_host_counters(&counters), -4);
    EXPECT_EQ(counters.user_ticks, 1042967u);
    EXPECT_EQ(counters.memory_total_bytes, 0u);

    writeProc("meminfo", "MemFree: 1000 kB\n");
    // MemTotal is missing: -3, with the ticks still kept.
    EXPECT_EQ(ov_read_host_counters(&counters), -3);
    EXPECT_EQ(counters.idle_ticks, 504057u + 3508);

    // More free than total (a torn read): all of it counts as used.
    writeProc("meminfo", "MemTotal: 1000 kB\nMemFree: 2000 kB\n");
    ASSERT_EQ(ov_read_host_counters(&counters), 0);
    // Used is 1000 kB times 1024, which is 1024000, so it equals the total.
    EXPECT_EQ(counters.memory_used_bytes, 1024000u);

    // No load average is a load of 0, not a failure.
    std::filesystem::remove(proc() / "loadavg");
    ASSERT_EQ(ov_read_host_counters(&counters), 0);
    EXPECT_EQ(counters.load_average_1m, 0.0);

    // Only a per-CPU line and a btime that is not a number: both the counters and the boot time
    // fail on stat with -2.
    writeProc("stat", "cpu0 1 2 3 4\nbtime x\n");
    counters.memory_total_bytes = 99;
    // The 99 shows that a stat failure clears the memory fields as well.
    EXPECT_EQ(ov_read_host_counters(&counters), -2);
    EXPECT_EQ(counters.memory_total_bytes, 0u);
    uint32_t microseconds = 0;
    EXPECT_EQ(ov_read_boot_time(&seconds, &microseconds), -2);
}

// With no device, hw.model is the DMI product name without its newline. The brand string and the
// hypervisor flag match the fixture's cpuinfo, and hw.memsize is MemTotal in bytes.
TEST_F(HostMetrics, WithoutTheDeviceTheHostTellsItsOwnFacts) {
    useProcTree("proc-host");
    std::filesystem::create_directories(sys() / "class/dmi/id");
    writeFile(sys() / "class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
    EXPECT_EQ(sysctlText("hw.model"), "Standard PC (Q35 + ICH9, 2009)");
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string"), "AMD EPYC");
    uint64_t value = 0;
    ASSERT_EQ(ov_read_sysctl_u64("kern.hv_vmm_present", &value), 0);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(ov_read_sysctl_u64("hw.memsize", &value), 0);
    EXPECT_EQ(value, 24682196ull * 1024);
    // This value depends on the machine running the tests, so it is only checked to read.
    EXPECT_NE(sysctlText("kern.osproductversion"), "<failed>");

    std::filesystem::remove(sys() / "class/dmi/id/product_name");
    EXPECT_EQ(sysctlText("hw.model"), "<failed>");
    EXPECT_EQ(sysctlText("no.such.name"), "<failed>");
    // A name whose value is text cannot be read as a number.
    EXPECT_EQ(ov_read_sysctl_u64("machdep.cpu.brand_string", &value), -1); // not a number

    int32_t state = 0;
    // Without the device, the thermal state and the version list both return -2, and the length is
    // reset from 9 to 0.
    EXPECT_EQ(ov_read_thermal_state(&state), -2);
    char plist[16];
    uint32_t length = 9;
    EXPECT_EQ(ov_copy_system_version_property_list(plist, sizeof plist, &length), -2);
    EXPECT_EQ(length, 0u);
}

// Argument checks come before any copy, so a size of 0 or a null name or buffer gives -1 and
// nothing is written.
TEST_F(HostMetrics, TextBuffersAndArguments) {
    useProcTree("proc-host");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(ov_copy_sysctl_string("machdep.cpu.brand_string", buffer, 0), -1);
    EXPECT_EQ(buffer[0], 'x'); // size 0: never written
    EXPECT_EQ(ov_copy_sysctl_string(nullptr, buffer, 4), -1);
    EXPECT_EQ(ov_copy_sysctl_string("machdep.cpu.brand_string", nullptr, 4), -1);
    // "AMD EPYC" and its NUL need 9 bytes: 8 fail and leave an empty text, 9 fit.
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string", 8), "<failed>");
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string", 9), "AMD EPYC");
    uint64_t value = 0;
    EXPECT_EQ(ov_read_sysctl_u64(nullptr, &value), -1);
    EXPECT_EQ(ov_read_sysctl_u64("hw.memsize", nullptr), -1);
}

// With the device running, the machine facts come from its model instead of the fixture tree.
TEST_F(HostMetrics, TheRunningDeviceTellsTheCertifiedMachine) {
    useProcTree("proc-host");
    startDevice();
    EXPECT_EQ(sysctlText("hw.model"), "Mac16,5");
    EXPECT_EQ(sysctlText("hw.machine"), "arm64");
    EXPECT_EQ(sysctlText("machdep.cpu.brand_string"), "Apple M4 Max");
    EXPECT_EQ(sysctlText("kern.osversion"), "24F74");
    EXPECT_EQ(sysctlText("kern.osproductversion"), "15.5.0");
    uint64_t value = 7;
    // The device's own answer, not the host's hypervisor flag.
    ASSERT_EQ(ov_read_sysctl_u64("kern.hv_vmm_present", &value), 0);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(ov_read_sysctl_u64("hw.optional.arm64", &value), 0);
    EXPECT_EQ(value, 1u);
    // Memory stays the host's, which the processes' sizes are measured against.
    ASSERT_EQ(ov_read_sysctl_u64("hw.memsize", &value), 0);
    EXPECT_EQ(value, 24682196ull * 1024);

    int32_t state = -1;
    ASSERT_EQ(ov_read_thermal_state(&state), 0);
    EXPECT_EQ(state, OV_THERMAL_STATE_NOMINAL);
    model_->pinTemperature(95);
    clock_.advance(Duration::milliseconds(100));
    ASSERT_EQ(ov_read_thermal_state(&state), 0);
    EXPECT_EQ(state, OV_THERMAL_STATE_SERIOUS);

    char plist[8192];
    uint32_t length = 0;
    ASSERT_EQ(ov_copy_system_version_property_list(plist, sizeof plist, &length), 0);
    // The reported length excludes the NUL, since it equals strlen.
    EXPECT_EQ(std::strlen(plist), length);
    EXPECT_NE(std::string_view(plist).find("<key>ProductVersion</key>"), std::string_view::npos);
    // A 16-byte buffer is too small for the list, which gives -3.
    EXPECT_EQ(ov_copy_system_version_property_list(plist, 16, &length), -3);
}

// With both root overrides cleared, the reads go to this machine, so only relations between values
// can be checked.
TEST_F(HostMetrics, ThisMachineLive) {
    environment_.set("ORVELLA_PROC_ROOT", std::nullopt);
    environment_.set("ORVELLA_SYS_ROOT", std::nullopt);
    OVHostCounters first{};
    ASSERT_EQ(ov_read_host_counters(&first), 0);
    EXPECT_GT(first.memory_total_bytes, 0u);
    EXPECT_LE(first.memory_used_bytes, first.memory_total_bytes);
    EXPECT_GT(first.user_ticks + first.system_ticks + first.idle_ticks, 0u);
    uint64_t seconds = 0;
    uint32_t microseconds = 0;
    ASSERT_EQ(ov_read_boot_time(&seconds, &microseconds), 0);
    EXPECT_LE(seconds, static_cast<uint64_t>(std::time(nullptr)));
    uint64_t memory = 0;
    ASSERT_EQ(ov_read_sysctl_u64("hw.memsize", &memory), 0);
    // Both values come from the same total, so they match exactly.
    EXPECT_EQ(memory, first.memory_total_bytes);
}

} // namespace
} // namespace orvella::test
