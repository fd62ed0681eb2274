/*
 * Tests the capability snapshot record and its parts: equality over every field, the exact
 * spelling of enumeration raw values, and JSON coding. The cooling capability is a tagged value
 * whose cases each carry one payload, and it encodes as an object with a single case key. The
 * coding tests build documents from a fixed template with snapshotJSON and classify each failure
 * by the DecodingError kind that decodingFailure returns.
 */
#include "RecordTesting.hpp"

#include <DomainModels/CapabilitySnapshot.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <Platform/Coding/Coding.hpp>
#include <functional>
#include <gtest/gtest.h>

namespace orvella::capability_snapshot_tests {
namespace {

using record_testing::expectRoundTrips;

using Reason = CoolingCapability::MonitoringOnlyReason;

// Every field is set, including processorName, so each edit in the equality test moves one value
// away from a known, non-default state.
CapabilitySnapshot sampleSnapshot() {
    return CapabilitySnapshot{
        .hardware = HardwareIdentity{.modelIdentifier = "Mac16,5",
                                     .architecture = CPUArchitecture::arm64,
                                     .processorName = "Apple M4 Max",
                                     .physicalMemoryBytes = 68'719'476'736ULL},
        .operatingSystem = OperatingSystemIdentity{.version = "15.3.1", .build = "24D70", .isPreview = false},
        .cooling = CoolingCapability::controllable("mac16-5-two-fans"),
        .generatedAt = MonotonicInstant{123'456'789},
        .registryDigest = "sha256:abc",
        .agentConnected = true};
}

TEST(CapabilitySnapshotTest, EqualityComparesEveryField) {
    const auto base = sampleSnapshot();
    EXPECT_EQ(base, sampleSnapshot());
    // Each lambda changes exactly one field. processorName is changed both to absent and to empty,
    // because each of those must differ from the set name.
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
        // A fresh copy for each edit keeps one change from hiding the effect of another.
        auto changed = base;
        changes[i](changed);
        EXPECT_NE(base, changed) << "change " << i;
    }
}

// Equality needs the same case and an equal payload: the same string "x" under two different cases
// is unequal.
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

// An empty processor name and an absent one are different values, so the optional must not be
// collapsed to an empty string.
TEST(HardwareIdentityTest, ProcessorNameEmptyDiffersFromAbsent) {
    const HardwareIdentity named{"Mac16,5", CPUArchitecture::arm64, "", 1};
    const HardwareIdentity unnamed{"Mac16,5", CPUArchitecture::arm64, std::nullopt, 1};
    EXPECT_NE(named, unnamed);
    EXPECT_EQ(unnamed, unnamed);
}

// Raw values are the case names spelled exactly. A different capital letter ("Nominal", "ARM64",
// "PreviewOS") gives nothing rather than a near match.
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
    // Each row pairs a reason with its raw string, and both directions of the mapping are checked.
    // The third element of the row is not used here.
    for (const auto& [reason, raw, code] : monitoringOnlyReasonCases) {
        EXPECT_EQ(monitoringOnlyReasonFromRawValue(raw), reason);
        EXPECT_EQ(rawValue(reason), raw);
    }
    EXPECT_EQ(monitoringOnlyReasonFromRawValue("PreviewOS"), std::nullopt);
}

// Returns the kind of the DecodingError that is thrown, and optionally copies its description; any
// other exception propagates. If decoding succeeds, the test is marked failed, and dataCorrupted
// is returned only so the caller still gets a value.
DecodingError::Kind decodingFailure(std::string_view json, std::string* description = nullptr) {
    try {
        decodeJSON<CapabilitySnapshot>(json);
    } catch (const DecodingError& error) {
        if (description != nullptr) {
            *description = error.debugDescription();
        }
        return error.kind();
    }
    ADD_FAILURE() << "decoded: " << json;
    return DecodingError::Kind::dataCorrupted;
}

// Fills in fixed operating-system, generatedAt and registryDigest parts. agentConnected is absent
// unless the tail adds it, for example ,"agentConnected":true. generatedAt is
// 18446744073709551615, the largest uint64, so every document also checks that the full range
// decodes.
std::string snapshotJSON(std::string_view hardware, std::string_view cooling, std::string_view tail = "") {
    return std::string(R"({"hardware":)") + std::string(hardware) +
           R"(,"operatingSystem":{"version":"15.3","build":"24D60","isPreview":false},"cooling":)" +
           std::string(cooling) + R"(,"generatedAt":18446744073709551615,"registryDigest":"d")" +
           std::string(tail) + "}";
}

// Leaves out processorName, which is optional, so this hardware part decodes as it is.
constexpr std::string_view hardwareJSON =
    R"({"modelIdentifier":"Mac16,5","architecture":"arm64","physicalMemoryBytes":34359738368})";

TEST(CapabilitySnapshotCodingTest, EveryCapabilityCaseRoundTripsInBothFormats) {
    const CoolingCapability capabilities[] = {
        CoolingCapability::monitoringOnly(Reason::ambiguousFanTopology),
        CoolingCapability::fanlessConfirmed("observed-fnum-zero:Mac16,5"),
        CoolingCapability::controllable("mac16-5-two-fans"),
        CoolingCapability::degraded("Fan control is paused while readings are stale."),
    };
    // Only the cooling field varies between runs, so a failure points to the encoding of one case.
    for (const auto& capability : capabilities) {
        auto snapshot = sampleSnapshot();
        snapshot.cooling = capability;
        expectRoundTrips(snapshot);
    }
    // An absent processorName and the largest instant cover the edges of the optional and of the
    // unsigned range.
    auto unnamed = sampleSnapshot();
    unnamed.hardware.processorName.reset();
    unnamed.generatedAt = MonotonicInstant{UINT64_MAX};
    expectRoundTrips(unnamed);
    // An absent processorName is left out of the JSON entirely, not written as null.
    EXPECT_EQ(encodeJSON(unnamed.hardware).find("processorName"), std::string::npos);
}

TEST(CapabilitySnapshotCodingTest, WritesFieldNamesAndPayloadLabels) {
    EXPECT_EQ(encodeJSON(CoolingCapability::monitoringOnly(Reason::previewOS)),
              R"({"monitoringOnly":{"reason":"previewOS"}})");
    EXPECT_EQ(encodeJSON(CoolingCapability::fanlessConfirmed("c")), R"({"fanlessConfirmed":{"cellID":"c"}})");
    EXPECT_EQ(encodeJSON(CoolingCapability::degraded("r")), R"({"degraded":{"reason":"r"}})");
    // Keys appear in declaration order, the memory size is written as a plain integer, and cooling
    // nests its payload under the case key, with the label cellID or reason.
    EXPECT_EQ(
        encodeJSON(sampleSnapshot()),
        R"({"hardware":{"modelIdentifier":"Mac16,5","architecture":"arm64","processorName":"Apple M4 Max",)"
        R"("physicalMemoryBytes":68719476736},"operatingSystem":{"version":"15.3.1","build":"24D70",)"
        R"("isPreview":false},"cooling":{"controllable":{"cellID":"mac16-5-two-fans"}},)"
        R"("generatedAt":123456789,"registryDigest":"sha256:abc","agentConnected":true})");
}

// Unknown keys are skipped at every level, including a stray key beside the single known case key
// in cooling. "unknown" is a valid architecture, an empty processorName stays empty, and a null
// processorName reads as absent.
TEST(CapabilitySnapshotCodingTest, DecodesTolerableForms) {
    const auto decoded = decodeJSON<CapabilitySnapshot>(snapshotJSON(
        R"({"modelIdentifier":"Mac16,5","architecture":"unknown","processorName":"","physicalMemoryBytes":1,"x":1})",
        R"({"controllable":{"cellID":"c","extra":true},"unrelated":{}})", R"(,"agentConnected":true)"));
    EXPECT_EQ(decoded.hardware.architecture, CPUArchitecture::unknown);
    EXPECT_EQ(decoded.hardware.processorName, std::optional<std::string>(""));
    EXPECT_EQ(decoded.cooling, CoolingCapability::controllable("c"));
    EXPECT_EQ(decoded.generatedAt, MonotonicInstant{UINT64_MAX});
    const auto nullName = decodeJSON<HardwareIdentity>(
        R"({"modelIdentifier":"M","architecture":"x86_64","processorName":null,"physicalMemoryBytes":2})");
    EXPECT_EQ(nullName.processorName, std::nullopt);
}

TEST(CapabilitySnapshotCodingTest, RejectsMalformedDocuments) {
    using Kind = DecodingError::Kind;
    // A missing agentConnected gives keyNotFound, null gives valueNotFound, and a number where a
    // bool belongs gives typeMismatch. A wrong-case raw value or a negative memory size gives
    // dataCorrupted. A payload without cellID gives keyNotFound, while a numeric cellID or a
    // string in place of the payload object gives typeMismatch.
    const struct {
        std::string json;
        Kind kind;
    } cases[] = {
        {snapshotJSON(hardwareJSON, R"({"controllable":{"cellID":"c"}})"), Kind::keyNotFound},
        {snapshotJSON(hardwareJSON, R"({"controllable":{"cellID":"c"}})", R"(,"agentConnected":null)"),
         Kind::valueNotFound},
        {snapshotJSON(hardwareJSON, R"({"controllable":{"cellID":"c"}})", R"(,"agentConnected":1)"),
         Kind::typeMismatch},
        {snapshotJSON(R"({"modelIdentifier":"M","architecture":"Arm64","physicalMemoryBytes":1})",
                      R"({"controllable":{"cellID":"c"}})", R"(,"agentConnected":true)"),
         Kind::dataCorrupted},
        {snapshotJSON(R"({"modelIdentifier":"M","architecture":"arm64","physicalMemoryBytes":-1})",
                      R"({"controllable":{"cellID":"c"}})", R"(,"agentConnected":true)"),
         Kind::dataCorrupted},
        {snapshotJSON(hardwareJSON, R"({"monitoringOnly":{"reason":"PreviewOS"}})",
                      R"(,"agentConnected":true)"),
         Kind::dataCorrupted},
        {snapshotJSON(hardwareJSON, R"({"controllable":{}})", R"(,"agentConnected":true)"),
         Kind::keyNotFound},
        {snapshotJSON(hardwareJSON, R"({"controllable":{"cellID":5}})", R"(,"agentConnected":true)"),
         Kind::typeMismatch},
        {snapshotJSON(hardwareJSON, R"({"controllable":"c"})", R"(,"agentConnected":true)"),
         Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodingFailure(c.json), c.kind) << c.json;
    }
}

// Zero case keys, two case keys, or only an unknown key all fail the same way, with typeMismatch
// and a fixed description. A known case key beside an unknown one still decodes, as
// DecodesTolerableForms shows.
TEST(CapabilitySnapshotCodingTest, CapabilityNeedsExactlyOneCaseKey) {
    for (const std::string_view cooling :
         {R"({})", R"({"controllable":{"cellID":"c"},"degraded":{"reason":"r"}})", R"({"other":{}})"}) {
        std::string description;
        EXPECT_EQ(
            decodingFailure(snapshotJSON(hardwareJSON, cooling, R"(,"agentConnected":true)"), &description),
            DecodingError::Kind::typeMismatch);
        EXPECT_EQ(description, "Invalid number of keys found, expected one.") << cooling;
    }
}

} // namespace
} // namespace orvella::capability_snapshot_tests
