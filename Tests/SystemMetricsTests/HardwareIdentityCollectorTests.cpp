// The machine's identity from the device model, from a host fixture, and the preview and version rules.
#include <Support/SystemBridgeTest.hpp>
#include <SystemMetrics/HardwareIdentityCollector.hpp>
#include <sys/utsname.h>

namespace orvella::test::hardware_identity_collector_tests {
namespace {

// Reads uname's machine field, such as "aarch64" or "x86_64". The struct is zeroed first, so if
// uname fails the field is empty, matches neither name, and the expected architecture becomes
// unknown.
std::string hostMachine() {
    utsname system{};
    ::uname(&system);
    return system.machine;
}

// Adds nothing to BridgeTest: each test gets its own /proc, /sys and device roots and their
// environment variables.
class HardwareIdentity : public BridgeTest {};

// The model identifier, processor name, and system version and build come from the served device
// model. The memory figure is 24682196 × 1024, the same total the host metrics tests read from
// proc-host. The version is "15.5.0", already in three-part form.
TEST_F(HardwareIdentity, TheCertifiedMachineOnTheDevice) {
    useProcTree("proc-host");
    startDevice();
    const auto report = HardwareIdentityCollector{}.collect();
    EXPECT_EQ(report.hardware.modelIdentifier, "Mac16,5");
    EXPECT_EQ(report.hardware.architecture, CPUArchitecture::arm64);
    EXPECT_EQ(report.hardware.processorName, "Apple M4 Max");
    EXPECT_EQ(report.hardware.physicalMemoryBytes, 24682196ull * 1024);
    EXPECT_EQ(report.operatingSystem.version, "15.5.0");
    EXPECT_EQ(report.operatingSystem.build, "24F74");
    EXPECT_FALSE(report.operatingSystem.isPreview);
    // False here, although the same proc-host CPU description yields true without the device, so
    // the device's answer wins over the hypervisor flag.
    EXPECT_FALSE(report.virtualized);
}

// Nothing listens in the device folder, so the collector falls back to the host: a generic model
// name, the processor from the captured cpuinfo, and the architecture of the machine running the
// test.
TEST_F(HardwareIdentity, TheHostWithoutTheDevice) {
    useProcTree("proc-host");
    const auto report = HardwareIdentityCollector{}.collect();
    EXPECT_EQ(report.hardware.modelIdentifier, "Unknown Mac");
    EXPECT_EQ(report.hardware.processorName, "AMD EPYC");
    const auto machine = hostMachine();
    EXPECT_EQ(report.hardware.architecture, machine == "aarch64"  ? CPUArchitecture::arm64
                                            : machine == "x86_64" ? CPUArchitecture::x86_64
                                                                  : CPUArchitecture::unknown);
    EXPECT_FALSE(report.operatingSystem.isPreview);
    // Two dots means exactly three numbers, whatever kernel version the host reports.
    EXPECT_EQ(std::count(report.operatingSystem.version.begin(), report.operatingSystem.version.end(), '.'),
              2);
    // The captured CPU description carries the hypervisor flag.
    EXPECT_TRUE(report.virtualized);

    // No processor name: Apple Silicon only where the host is an arm64 machine.
    writeProc("cpuinfo", "processor\t: 0\nflags\t\t: fpu\n");
    // The cpuinfo now has no model name and no hypervisor flag. The name falls back to "Apple
    // Silicon" only on aarch64 and is absent otherwise.
    const auto nameless = HardwareIdentityCollector{}.collect();
    EXPECT_EQ(nameless.hardware.processorName,
              machine == "aarch64" ? std::optional<std::string>{"Apple Silicon"} : std::nullopt);
    EXPECT_FALSE(nameless.virtualized);
    // A model that says it is virtual needs no hypervisor flag.
    EXPECT_TRUE(HardwareIdentityCollector::isVirtualized("VirtualMac2,1"));
    // The match ignores letter case and where "virtual" appears in the identifier.
    EXPECT_TRUE(HardwareIdentityCollector::isVirtualized("my VIRTUAL machine"));
    EXPECT_FALSE(HardwareIdentityCollector::isVirtualized("Mac16,5"));
}

TEST(SystemVersion, PreviewMarkersInAnyLetterCase) {
    // Builds a minimal property list with ProductVersion 15.5, and puts the extra text just before
    // the dictionary closes.
    const auto document = [](const std::string& extra) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>ProductVersion</key><string>15.5</string>\n" +
               extra + "</dict>\n</plist>\n";
    };
    // Each case's name is streamed into the failure message, so a failing row identifies itself.
    const struct {
        const char* name;
        std::string text;
        bool preview;
    } cases[] = {
        {"release", document(""), false},
        {"rapid security response", document("<key>ProductVersionExtra</key><string>(a)</string>"), false},
        {"beta", document("<key>ProductVersionExtra</key><string>Beta 3</string>"), true},
        {"upper-case RC", document("<key>ProductVersionExtra</key><string>RC 2</string>"), true},
        {"seed", document("<key>ProductVersionExtra</key><string>Developer Seed</string>"), true},
        {"release candidate", document("<key>ProductVersionExtra</key><string>Release Candidate</string>"),
         true},
        {"not text", document("<key>ProductVersionExtra</key><integer>3</integer>"), false},
        {"not a dictionary", "<plist version=\"1.0\"><array><string>beta</string></array></plist>", false},
        {"malformed", "<plist version=\"1.0\"><dict><key>ProductVersionExtra</key>", false},
        {"empty", "", false},
    };
    // Only a ProductVersionExtra string naming beta, RC, seed or release candidate counts as a
    // preview. "(a)", a non-string value, a top-level array, a truncated document and empty text
    // all yield false rather than an error.
    for (const auto& entry : cases) {
        EXPECT_EQ(HardwareIdentityCollector::isPreviewSystemVersion(entry.text), entry.preview) << entry.name;
    }
}

// Missing parts are padded with ".0". Anything past the third number is dropped, including a dash
// suffix ("6.1.0-18-amd64" gives "6.1.0"). Text with no leading number gives nullopt.
TEST(SystemVersion, AlwaysThreeNumbers) {
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("15.5"), "15.5.0");
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("15.5.0"), "15.5.0");
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("15"), "15.0.0");
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("6.1.0-18-amd64"), "6.1.0");
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("1.2.3.4"), "1.2.3");
    EXPECT_EQ(HardwareIdentityCollector::threePartVersion("release"), std::nullopt);
}

} // namespace
} // namespace orvella::test::hardware_identity_collector_tests
