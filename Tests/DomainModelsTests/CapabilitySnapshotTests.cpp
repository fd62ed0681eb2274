#include <DomainModels/CapabilitySnapshot.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using Reason = CoolingCapability::MonitoringOnlyReason;

CapabilitySnapshot sampleSnapshot() {
    return CapabilitySnapshot{
        HardwareIdentity{"Mac16,5", CPUArchitecture::arm64, "Apple M4 Max", 68'719'476'736ULL},
        OperatingSystemIdentity{"15.3.1", "24D70", false},
        CoolingCapability::controllable("mac16-5-two-fans"),
        MonotonicInstant{123'456'789},
        "sha256:abc",
        true,
    };
}

TEST(CapabilitySnapshotTest, EqualityComparesEveryField) {
    const auto base = sampleSnapshot();
    EXPECT_EQ(base, sampleSnapshot());
    const std::function<void(CapabilitySnapshot&)> changes[] = {
        [](CapabilitySnapshot& s) { s.hardware.modelIdentifier = "Mac16,6"; },
        [](CapabilitySnapshot& s) { s.hardware.architecture = CPUArchitecture::unknown; },
        [](CapabilitySnapshot& s) { s.hardware.processorName.reset(); },
        [](CapabilitySnapshot& s) { s.hardware.processorName = ""; },
        [](CapabilitySnapshot& s) { s.hardware.physicalMemoryBytes += 1; },
        [](CapabilitySnapshot& s) { s.operatingSystem.version = "15.4"; },
        [](CapabilitySnapshot& s) { s.operatingSystem.build = "24E5"; },
        [](CapabilitySnapshot& s) { s.operatingSystem.isPreview = true; },
        [](CapabilitySnapshot& s) { s.cooling = CoolingCapability::fanlessConfirmed("mac16-5-two-fans"); },
        [](CapabilitySnapshot& s) { s.generatedAt = MonotonicInstant{1}; },
        [](CapabilitySnapshot& s) { s.registryDigest = "sha256:abd"; },
        [](CapabilitySnapshot& s) { s.agentConnected = false; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        auto changed = base;
        changes[i](changed);
        EXPECT_NE(base, changed) << "change " << i;
    }
}

TEST(CoolingCapabilityTest, EqualRequiresTheSameCaseAndPayload) {
    EXPECT_EQ(CoolingCapability::monitoringOnly(Reason::previewOS),
              CoolingCapability::monitoringOnly(Reason::previewOS));
    EXPECT_NE(CoolingCapability::monitoringOnly(Reason::previewOS),
              CoolingCapability::monitoringOnly(Reason::virtualMachine));
    EXPECT_NE(CoolingCapability::controllable("x"), CoolingCapability::fanlessConfirmed("x"));
    EXPECT_NE(CoolingCapability::controllable("x"), CoolingCapability::controllable("y"));
    EXPECT_EQ(CoolingCapability::degraded("Fan readings are stale."),
              CoolingCapability::degraded("Fan readings are stale."));
    EXPECT_NE(CoolingCapability::degraded("x"), CoolingCapability::controllable("x"));
}

TEST(HardwareIdentityTest, ProcessorNameEmptyDiffersFromAbsent) {
    const HardwareIdentity named{"Mac16,5", CPUArchitecture::arm64, "", 1};
    const HardwareIdentity unnamed{"Mac16,5", CPUArchitecture::arm64, std::nullopt, 1};
    EXPECT_NE(named, unnamed);
    EXPECT_EQ(unnamed, unnamed);
}

TEST(CapabilityEnumerationsTest, RawValuesAreCaseNamesMatchedExactly) {
    const char* states[] = {"nominal", "fair", "serious", "critical", "unavailable"};
    ASSERT_EQ(std::size(allProductThermalStates), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(rawValue(allProductThermalStates[i]), states[i]);
        EXPECT_EQ(productThermalStateFromRawValue(states[i]), allProductThermalStates[i]);
    }
    EXPECT_EQ(productThermalStateFromRawValue("Nominal"), std::nullopt);
    EXPECT_EQ(cpuArchitectureFromRawValue("unknown"), CPUArchitecture::unknown);
    EXPECT_EQ(cpuArchitectureFromRawValue("x86_64"), CPUArchitecture::x86_64);
    EXPECT_EQ(cpuArchitectureFromRawValue("ARM64"), std::nullopt);
    for (const auto& [reason, raw] : monitoringOnlyReasonRawValues) {
        EXPECT_EQ(monitoringOnlyReasonFromRawValue(raw), reason);
        EXPECT_EQ(rawValue(reason), raw);
    }
    EXPECT_EQ(monitoringOnlyReasonFromRawValue("PreviewOS"), std::nullopt);
}

} // namespace
} // namespace orvella
