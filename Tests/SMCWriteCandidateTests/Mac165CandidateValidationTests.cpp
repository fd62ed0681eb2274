// The certified cell: the two validators, the demand mapper, and the machine's facts as the device and
// the host give them.
#include <SMCWriteCandidate/HostMac165RuntimeEnvironment.hpp>
#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/MachineFacts.hpp>
#include <gtest/gtest.h>

namespace orvella::mac165_candidate_validation_tests {
namespace {

using Rejection = Mac165CandidateRejection;
using Channel = Mac165OperatingSystemChannel;
using Bytes = std::vector<std::uint8_t>;

// One row of the validator table. `change` edits a certified context, and `strict` and `recovery`
// hold the rejection each validator should report, where nullopt means accepted.
struct ValidationCase {
    const char* name;
    void (*change)(Mac165CandidateRuntimeContext&);
    std::optional<Rejection> strict;
    std::optional<Rejection> recovery;
};

// Model, architecture, fan count and protocol shape are rejected by both validators. Channel and
// version are rejected only by the strict one, and ownership by neither. The boundary rows accept
// majors 13 through 26: 13.0.0 and 26.9.1 pass, while 12.7.6 and 27.0.0 fail. A version with no
// readable major is rejected, and a leading plus is accepted.
const ValidationCase validationCases[] = {
    {"certified", [](auto&) {}, std::nullopt, std::nullopt},
    {"otherModel", [](auto& c) { c.modelIdentifier = "Mac16,6"; }, Rejection::modelIdentifierMismatch,
     Rejection::modelIdentifierMismatch},
    {"intel", [](auto& c) { c.architecture = Mac165Architecture::x8664; }, Rejection::architectureMismatch,
     Rejection::architectureMismatch},
    {"preview", [](auto& c) { c.operatingSystemChannel = Channel::preview; },
     Rejection::previewOperatingSystem, std::nullopt},
    {"unknownChannel", [](auto& c) { c.operatingSystemChannel = Channel::unknown; },
     Rejection::operatingSystemChannelUnknown, std::nullopt},
    {"tooOld", [](auto& c) { c.operatingSystemVersion = "12.7.6"; },
     Rejection::operatingSystemOutsideSupportedRange, std::nullopt},
    {"tooNew", [](auto& c) { c.operatingSystemVersion = "27.0.0"; },
     Rejection::operatingSystemOutsideSupportedRange, std::nullopt},
    {"oldest", [](auto& c) { c.operatingSystemVersion = "13.0.0"; }, std::nullopt, std::nullopt},
    {"newest", [](auto& c) { c.operatingSystemVersion = "26.9.1"; }, std::nullopt, std::nullopt},
    {"emptyVersion", [](auto& c) { c.operatingSystemVersion = ""; },
     Rejection::operatingSystemOutsideSupportedRange, std::nullopt},
    {"leadingPoint", [](auto& c) { c.operatingSystemVersion = ".15.0"; },
     Rejection::operatingSystemOutsideSupportedRange, std::nullopt},
    {"noDigits", [](auto& c) { c.operatingSystemVersion = "Sequoia"; },
     Rejection::operatingSystemOutsideSupportedRange, std::nullopt},
    {"signedMajor", [](auto& c) { c.operatingSystemVersion = "+15.1"; }, std::nullopt, std::nullopt},
    {"orderDecides",
     [](auto& c) {
         // Two faults at once: both validators name the model, so the model is checked before the
         // channel.
         c.modelIdentifier = "Mac15,3";
         c.operatingSystemChannel = Channel::preview;
     },
     Rejection::modelIdentifierMismatch, Rejection::modelIdentifierMismatch},
    {"threeFans", [](auto& c) { c.fanCount = 3; }, Rejection::fanCountMismatch, Rejection::fanCountMismatch},
    {"incompatibleShape", [](auto& c) { c.protocolShape = Mac165ProtocolShape::incompatible; },
     Rejection::protocolShapeMismatch, Rejection::protocolShapeMismatch},
    {"readOnlyProbeShape", [](auto& c) { c.protocolShape = Mac165ProtocolShape::exactReadOnlyProbe20260730; },
     std::nullopt, std::nullopt},
    {"ownershipIgnored", [](auto& c) { c.ownership = Mac165OwnershipEvidence::contradictory; }, std::nullopt,
     std::nullopt},
};

class ContextValidationTest : public ::testing::TestWithParam<ValidationCase> {};

// The base version is set to 26.5.2 so that rows which do not touch the version sit inside the
// supported range before `change` runs.
TEST_P(ContextValidationTest, BothValidatorsAnswerInTheirOrder) {
    auto context = test::mac165Context();
    context.operatingSystemVersion = "26.5.2";
    GetParam().change(context);
    EXPECT_EQ(Mac165CandidateContextValidator{}.rejection(context), GetParam().strict);
    EXPECT_EQ(Mac165RecoveryContextValidator{}.rejection(context), GetParam().recovery);
}

// Each case is named after its row, so a failure names the context that broke.
INSTANTIATE_TEST_SUITE_P(Contexts, ContextValidationTest, ::testing::ValuesIn(validationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the first dot-separated piece is parsed, as a signed decimal. A lone sign, an inner space,
// a doubled sign or a value too large for the result type all give nullopt.
TEST(OperatingSystemMajorTest, TheFirstPieceAsASignedDecimalInteger) {
    EXPECT_EQ(operatingSystemMajor("26.5.2"), 26);
    EXPECT_EQ(operatingSystemMajor("15"), 15);
    EXPECT_EQ(operatingSystemMajor("-3.1"), -3);
    EXPECT_EQ(operatingSystemMajor("+"), std::nullopt);
    EXPECT_EQ(operatingSystemMajor("1 5.0"), std::nullopt);
    EXPECT_EQ(operatingSystemMajor("+-1"), std::nullopt);
    EXPECT_EQ(operatingSystemMajor("99999999999999999999.1"), std::nullopt);
}

// The mapping is linear from 1350 to 5777 rpm over 0–10000, rounded half up. For example, 5000
// gives 1350 + 5000 × 4427 / 10000 = 3563.5, which rounds to 3564. Likewise 2 gives 1350.885,
// which rounds to 1351, and 9999 gives 5776.56, which rounds to 5777.
TEST(Mac165DemandTargetMapperTest, MapsDemandOntoTheCertifiedRangeRoundingHalfUp) {
    const std::pair<std::uint16_t, std::uint16_t> table[] = {{0, 1350},    {1, 1350},    {2, 1351},
                                                             {5000, 3564}, {9999, 5777}, {10000, 5777}};
    for (const auto& [raw, rpm] : table) {
        // Both fan channels share the same mapping.
        for (const auto channel : allMac165FanChannels) {
            EXPECT_EQ(Mac165DemandTargetMapper{}.target(NormalizedDemand::validating(raw), channel).rpm, rpm)
                << raw;
        }
    }
}

// A trailing zero is dropped, and a buffer with no zero is used whole. A missing value or a lone
// zero counts as a failed query. A zero followed by more bytes, or a malformed UTF-8 sequence,
// counts as invalid UTF-8.
TEST(Mac165SysctlTextTest, TextBeforeTheFirstZeroMustBeNonEmptyUTF8) {
    using Kind = Mac165RuntimeEnvironmentError::Kind;
    // Returns the kind of the thrown environment error, or nullopt when the call succeeds.
    const auto errorOf = [](std::optional<Bytes> value) -> std::optional<Kind> {
        try {
            mac165SysctlText(value);
        } catch (const Mac165RuntimeEnvironmentError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(mac165SysctlText(Bytes{'M', 'a', 'c', '1', '6', ',', '5', 0}), "Mac16,5");
    EXPECT_EQ(mac165SysctlText(Bytes{'2', '4', 'F', '7', '4'}), "24F74");
    EXPECT_EQ(errorOf(std::nullopt), Kind::sysctlFailed);
    EXPECT_EQ(errorOf(Bytes{0}), Kind::sysctlFailed);
    EXPECT_EQ(errorOf(Bytes{0, 'M', 'a', 'c'}), Kind::invalidUTF8);
    EXPECT_EQ(errorOf(Bytes{0xC3, 0x28, 0}), Kind::invalidUTF8);
}

// Builds a minimal system version property list with ProductVersion 26.1 and any extra entries
// inside its dict.
Bytes plist(const std::string& extra) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>ProductVersion</key><string>26.1</string>" +
                             extra + "</dict></plist>\n";
    return {text.begin(), text.end()};
}

// A missing, blank or non-string ProductVersionExtra means a stable release, and any other text
// means a preview. A missing file, a non-dict root or truncated bytes leave the channel unknown.
TEST(Mac165OperatingSystemChannelTest, ChannelFromTheSystemVersionFile) {
    EXPECT_EQ(mac165OperatingSystemChannel(plist("")), Channel::stable);
    EXPECT_EQ(mac165OperatingSystemChannel(plist("<key>ProductVersionExtra</key><string> \n\t </string>")),
              Channel::stable);
    EXPECT_EQ(mac165OperatingSystemChannel(plist("<key>ProductVersionExtra</key><integer>1</integer>")),
              Channel::stable);
    EXPECT_EQ(mac165OperatingSystemChannel(plist("<key>ProductVersionExtra</key><string>(a)</string>")),
              Channel::preview);
    EXPECT_EQ(mac165OperatingSystemChannel(std::nullopt), Channel::unknown);
    const std::string array = "<plist version=\"1.0\"><array/></plist>";
    EXPECT_EQ(mac165OperatingSystemChannel(Bytes(array.begin(), array.end())), Channel::unknown);
    EXPECT_EQ(mac165OperatingSystemChannel(Bytes{'<', 'p', 'l'}), Channel::unknown);
}

// The virtual machine's default facts yield the certified snapshot. In the second call, a bare
// major "26" is padded to 26.0.0, a missing architecture becomes unknown, and an absent plist
// leaves the channel unknown. Facts without hw.model throw.
TEST(Mac165RuntimeEnvironmentTest, TheDevicesFactsMakeTheCertifiedSnapshot) {
    const virtualmac::MachineFacts facts;
    const auto file = facts.systemVersionPropertyList();
    const auto snapshot = mac165SnapshotFromMachineFacts(facts.text(), Bytes(file.begin(), file.end()));
    EXPECT_EQ(snapshot, (Mac165RuntimeEnvironmentSnapshot{"Mac16,5", Mac165Architecture::arm64, "15.5.0",
                                                          "24F74", Channel::stable}));
    EXPECT_EQ(mac165SnapshotFromMachineFacts("hw.model=Mac16,5\nkern.osversion=25A5\nos.version=26\n",
                                             std::nullopt),
              (Mac165RuntimeEnvironmentSnapshot{"Mac16,5", Mac165Architecture::unknown, "26.0.0", "25A5",
                                                Channel::unknown}));
    EXPECT_THROW(mac165SnapshotFromMachineFacts("kern.osversion=24F74\n", std::nullopt),
                 Mac165RuntimeEnvironmentError);
    // Only the leading numeric dotted part is kept; the "-18-amd64" suffix is dropped.
    EXPECT_EQ(mac165OperatingSystemVersionText("6.1.0-18-amd64"), "6.1.0");
}

// On a host without the device, either the snapshot cannot be built at all or its facts fail the
// strict check; both outcomes count as unsupported.
TEST(Mac165RuntimeEnvironmentTest, WithoutTheDeviceTheHostsFactsFailTheStrictCheck) {
    test::TemporaryFolder folder; // no device sockets in it
    HostMac165RuntimeEnvironment environment(folder.path(), folder.path() / "SystemVersion.plist");
    try {
        const auto snapshot = environment.currentSnapshot();
        // With no system version file the channel is unknown, which the strict validator rejects
        // on its own.
        EXPECT_EQ(snapshot.operatingSystemChannel, Channel::unknown);
        auto context = test::mac165Context();
        context.modelIdentifier = snapshot.modelIdentifier;
        context.architecture = snapshot.architecture;
        context.operatingSystemChannel = snapshot.operatingSystemChannel;
        EXPECT_NE(Mac165CandidateContextValidator{}.rejection(context), std::nullopt);
    } catch (const Mac165RuntimeEnvironmentError&) {
        // A host without a readable product name has no snapshot at all, which is as unsupported.
    }
}

} // namespace
} // namespace orvella::mac165_candidate_validation_tests
