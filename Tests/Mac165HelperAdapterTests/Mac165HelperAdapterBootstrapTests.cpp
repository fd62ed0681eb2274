// The bootstrap's answers for each machine, and the live path against the device program on its sockets.
#include <Mac165HelperAdapter/Mac165HelperAdapterBootstrapFactory.hpp>
#include <SMCWriteCandidate/HostMac165RuntimeEnvironment.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>
#include <SMCWriteCandidate/Mac165DeviceSocket.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/MachineFacts.hpp>
#include <VirtualMac/Testing/VirtualMacProcess.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace orvella::mac165_helper_adapter_bootstrap_tests {
namespace {

namespace fs = std::filesystem;
using Readiness = Mac165HelperAdapterReadiness;

// Returns the given snapshot on every call; with no snapshot it throws sysctlFailed, as a failed
// read of the host's environment would.
class FixedEnvironment final : public Mac165RuntimeEnvironmentProviding {
public:
    explicit FixedEnvironment(std::optional<Mac165RuntimeEnvironmentSnapshot> snapshot)
        : snapshot_(std::move(snapshot)) {}
    Mac165RuntimeEnvironmentSnapshot currentSnapshot() override {
        if (!snapshot_) {
            throw Mac165RuntimeEnvironmentError(Mac165RuntimeEnvironmentError::Kind::sysctlFailed);
        }
        return *snapshot_;
    }

private:
    std::optional<Mac165RuntimeEnvironmentSnapshot> snapshot_;
};

// Sessions over one in-process device, or none at all.
class DeviceSessionBuilder final : public Mac165ContinuousSessionBuilding {
public:
    // Counts every call, failing ones included, so a zero count proves that no session was ever
    // asked for.
    std::unique_ptr<Mac165ContinuousSessionControlling> makeSession() override {
        ++built;
        if (failing) {
            throw Mac165SMCIOError(Mac165SMCIOError::Kind::unavailable);
        }
        // Each session runs over the builder's single in-process harness.
        return std::make_unique<Mac165ContinuousControlSession>(harness.port, harness.waiter);
    }
    test::Mac165DeviceHarness harness;
    bool failing = false;
    int built = 0;
};

// The accepted snapshot; the tests below change one field at a time from it.
const Mac165RuntimeEnvironmentSnapshot certified{"Mac16,5", Mac165Architecture::arm64, "26.5.2", "25F71",
                                                 Mac165OperatingSystemChannel::stable};

// The builder is shared between calls, so its counter and failing flag carry across them.
Mac165HelperAdapterBootstrapResult make(std::optional<Mac165RuntimeEnvironmentSnapshot> snapshot,
                                        const std::shared_ptr<DeviceSessionBuilder>& builder) {
    return Mac165HelperAdapterBootstrapFactory(
               Mac165RuntimeContextFactory(std::make_shared<FixedEnvironment>(std::move(snapshot))), builder)
        .make();
}

// All three contexts copy the snapshot's fields together with the same 2 and protocol shape; they
// differ only in ownership evidence.
TEST(Mac165RuntimeContextFactoryTest, ThreeContextsFromOneSnapshot) {
    const auto contexts =
        Mac165RuntimeContextFactory(std::make_shared<FixedEnvironment>(certified)).makeContexts();
    for (const auto& [context, ownership] :
         {std::pair{contexts.probe, Mac165OwnershipEvidence::unknown},
          std::pair{contexts.acquire, Mac165OwnershipEvidence::appleManagedObserved},
          std::pair{contexts.recovery, Mac165OwnershipEvidence::candidateOverrideMayBeActive}}) {
        EXPECT_EQ(context,
                  (Mac165CandidateRuntimeContext{"Mac16,5", Mac165Architecture::arm64, "26.5.2", "25F71",
                                                 Mac165OperatingSystemChannel::stable, 2,
                                                 Mac165ProtocolShape::mac165TypedFanInterfaceV1, ownership}));
    }
}

TEST(Mac165HelperAdapterBootstrapTest, OnlyTheCertifiedModelAndArchitectureOpenTheController) {
    auto builder = std::make_shared<DeviceSessionBuilder>();
    auto otherModel = certified;
    otherModel.modelIdentifier = "Mac16,6";
    auto intel = certified;
    intel.architecture = Mac165Architecture::x8664;
    // Another model, an x86-64 machine and an unreadable environment all give unavailable, and the
    // builder's count staying at 0 shows that none of them reached it.
    for (const auto& snapshot : {std::optional(otherModel), std::optional(intel),
                                 std::optional<Mac165RuntimeEnvironmentSnapshot>()}) {
        EXPECT_EQ(make(snapshot, builder).availability(), Mac165HelperAdapterAvailability::unavailable);
    }
    EXPECT_EQ(builder->built, 0);
    // Even with an accepted snapshot, a builder that throws leaves the bootstrap unavailable.
    builder->failing = true;
    EXPECT_EQ(make(certified, builder).availability(), Mac165HelperAdapterAvailability::unavailable);

    builder->failing = false;
    const auto result = make(certified, builder);
    ASSERT_EQ(result.availability(), Mac165HelperAdapterAvailability::initialized);
    EXPECT_EQ(result.adapter->readiness(), Readiness::appleOwned);
    // The system's release is the readiness probe's business, not the bootstrap's.
    auto preview = certified;
    preview.operatingSystemChannel = Mac165OperatingSystemChannel::preview;
    // A preview release still initializes the adapter; it is the readiness probe that answers
    // unavailable.
    const auto previewResult = make(preview, builder);
    ASSERT_EQ(previewResult.availability(), Mac165HelperAdapterAvailability::initialized);
    EXPECT_EQ(previewResult.adapter->readiness(), Readiness::unavailable);
}

// One line request on a device channel and its body, or the error line.
std::string ask(const fs::path& socket, const std::string& request) {
    // Waits up to 20 seconds for the device's channel; a null connection becomes an exception.
    auto connection = Mac165DeviceSocket::connect(socket, std::chrono::seconds(20));
    if (!connection) {
        throw std::runtime_error("cannot reach " + socket.string());
    }
    const std::string line = request + "\n";
    connection->send({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
    std::string reply;
    std::array<std::uint8_t, 1> byte{};
    // Reads one byte at a time up to the newline, so the header is consumed without taking any of
    // the body that follows; a closed connection also ends the loop.
    while (connection->receive(byte) && byte[0] != '\n') {
        reply.push_back(static_cast<char>(byte[0]));
    }
    // An error line is returned as it stands.
    if (!reply.starts_with("ok ")) {
        return reply;
    }
    // After "ok " comes the body's byte count: "ok 12", for example, sizes a 12-byte body, read on
    // the same connection.
    std::string body(std::stoul(reply.substr(3)), '\0');
    connection->receive({reinterpret_cast<std::uint8_t*>(body.data()), body.size()});
    return body;
}

// SetUp starts the device program in a new folder, waits for its "ready <dir>" line and points
// ORVELLA_VIRTUAL_MAC_DIR at that folder for the code that looks for the device.
class LiveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_.emplace(ORVELLA_VIRTUAL_MAC_PROGRAM, directory_);
        ASSERT_EQ(process_->firstLine(), "ready " + directory_.string());
        environment_.set("ORVELLA_VIRTUAL_MAC_DIR", directory_.string());
    }
    // Lets a test halt the device part-way; does nothing if it was never started.
    void stop() {
        if (process_) {
            process_->stop();
        }
    }

    // Declared before directory_, which is built from its path, and destroyed after the process,
    // so the folder outlives the running device.
    test::TemporaryFolder folder_;
    fs::path directory_ = folder_.path() / "virtual-mac";
    test::ScopedEnvironment environment_;
    std::optional<test::VirtualMacProcess> process_;
};

TEST_F(LiveDeviceTest, TheLiveBootstrapTakesTheDevicesFactsAndFans) {
    const virtualmac::MachineFacts facts;
    // With the device running, the host's environment reports the device's facts as a stable
    // release.
    EXPECT_EQ(HostMac165RuntimeEnvironment{}.currentSnapshot(),
              (Mac165RuntimeEnvironmentSnapshot{facts.modelIdentifier, Mac165Architecture::arm64,
                                                facts.operatingSystemVersion, facts.operatingSystemBuild,
                                                Mac165OperatingSystemChannel::stable}));
    const auto result = Mac165HelperAdapterBootstrapFactory{}.make();
    ASSERT_EQ(result.availability(), Mac165HelperAdapterAvailability::initialized);
    EXPECT_EQ(result.adapter->readiness(), Readiness::appleOwned);

    // Only root may write the device's keys; anyone else's acquisition fails at its first write and
    // leaves the system in control.
    if (::geteuid() == 0) {
        EXPECT_EQ(result.adapter->apply(NormalizedDemand::validating(5000)),
                  HardwareControlApplyResult::applied);
        // Manual mode for fan 0 shows up in the device's status line.
        EXPECT_NE(ask(directory_ / "control.sock", "status").find("F0Md=1"), std::string::npos);
    } else {
        // A non-root apply must throw a ControlApplyFailure with ioFailure; any other exception
        // type escapes and fails the test.
        try {
            result.adapter->apply(NormalizedDemand::validating(5000));
            ADD_FAILURE() << "a non-root acquisition succeeded";
        } catch (const ControlApplyFailure& failure) {
            EXPECT_EQ(failure.reason(), ControlApplyFailureReason::ioFailure);
        }
    }
    // In both branches restoration verifies and force-test reads 0.
    EXPECT_EQ(result.adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_NE(ask(directory_ / "control.sock", "status").find("Ftst=0"), std::string::npos);
}

TEST_F(LiveDeviceTest, TheSocketCarriesTheKnownAnswerBytesAndNeverReconnects) {
    // Clears the device log so the checks below see only this test's calls.
    ask(directory_ / "control.sock", "log clear");
    auto transport = std::make_shared<Mac165AppleSMCSocketTransport>();
    Mac165AppleSMCIOPort port(transport);
    try {
        // As root this write succeeds; otherwise the firmware refuses it as notWritable.
        port.write(Mac165SMCWriteOperation::setTarget(Mac165FanChannel::fan1, 2500));
    } catch (const Mac165SMCIOError& error) {
        EXPECT_NE(::geteuid(), 0u); // refused only for a non-root writer
        EXPECT_EQ(error, Mac165SMCIOError::firmware(Mac165SMCFirmwareResult::notWritable));
    }
    const auto log = ask(directory_ / "control.sock", "log");
    // The log shows an info call for the key before its write, and the exact bytes the write
    // carried.
    EXPECT_NE(log.find("key=F1Tg command=info size=0"), std::string::npos) << log;
    EXPECT_NE(log.find("key=F1Tg command=write size=4 bytes=00401C45"), std::string::npos) << log;
    // The same port still reads the fan count as the single byte 2.
    EXPECT_EQ(port.read(Mac165SMCRegister::fanCount).bytes, std::vector<std::uint8_t>{2});

    stop();
    try {
        // Once the device stops, a read on the existing transport fails with transportFailure
        // instead of reconnecting.
        port.read(Mac165SMCRegister::fanCount);
        ADD_FAILURE() << "a call reached a stopped device";
    } catch (const Mac165SMCIOError& error) {
        EXPECT_EQ(error, Mac165SMCIOError(Mac165SMCIOError::Kind::transportFailure));
    }
    // A new transport cannot be created while the device is gone.
    EXPECT_THROW(Mac165AppleSMCSocketTransport{}, Mac165SMCIOError);
    // Without the device the host's own facts are used, and no host is a certified cell.
    EXPECT_EQ(Mac165HelperAdapterBootstrapFactory{}.make().availability(),
              Mac165HelperAdapterAvailability::unavailable);
}

} // namespace
} // namespace orvella::mac165_helper_adapter_bootstrap_tests
