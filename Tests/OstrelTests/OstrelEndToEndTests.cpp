// The helper's promise, end to end: whatever happens to the agent or to the helper itself, the fans go
// back to the system. The virtual Mac16,5, the helper and the agents are real processes on real sockets;
// what was written is read from the device's command log, what happened from the helper's log.
#include "EndToEndSupport.hpp"

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <FanControlContracts/HelperControlClientError.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::test {
namespace {

using namespace std::chrono_literals;
using Write = DeviceControl::Write;

// Guards against a hang; none of them is a timing the tests check.
constexpr auto startGuard = 30s;
constexpr auto reportGuard = 60s;
// Shorter than the 50.4 s lease the agents ask for, so a restoration seen within it came from the lost
// connection, not from the lease.
constexpr auto connectionLossGuard = 40s;

constexpr uid_t consoleUser = 65534;         // the test composition's console user
const std::string firstTarget = "00C05E45";  // 3564 rpm, demand 5000
const std::string secondTarget = "0088B445"; // 5777 rpm, demand 10000

std::string statusText(const std::optional<int>& status) {
    if (!status) {
        return "still running";
    }
    if (WIFEXITED(*status)) {
        return "exit " + std::to_string(WEXITSTATUS(*status));
    }
    return "signal " + std::to_string(WTERMSIG(*status));
}

class OstrelEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the helper's socket folder and the fan controller's writes belong to root";
        }
        // Open to others, so an agent running as another user reaches the helper's socket folder.
        root_.emplace(0755);
        environment_.set("ORVELLA_VIRTUAL_MAC_DIR", (root_->path() / "vm").string());
        environment_.set("ORVELLA_SYSTEM_STATE_DIR", (root_->path() / "state").string());
        environment_.set("ORVELLA_SYSTEM_LOG_DIR", (root_->path() / "log").string());
        environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root_->path() / "run").string());
        // The installation makes the state folder; the journal never does.
        ASSERT_EQ(::mkdir((root_->path() / "state").c_str(), 0700), 0);
        device_ = std::make_unique<ChildProcess>(ORVELLA_VIRTUAL_MAC_PROGRAM, std::vector<std::string>{},
                                                 ChildProcess::Output::captured);
        const auto ready = device_->readLine(startGuard);
        ASSERT_TRUE(ready && ready->rfind("ready ", 0) == 0) << "the device did not start";
        control_.emplace(root_->path() / "vm" / "control.sock");
    }

    std::filesystem::path helperLog() const { return root_->path() / "log" / "helper.log"; }
    std::filesystem::path journal() const { return root_->path() / "state" / "helper-recovery"; }

    // Starts the helper and waits until it listens (its log says "helper.server_active" once more).
    std::unique_ptr<ChildProcess> startHelper(const std::string& program = ORVELLA_OSTREL_TEST_COMPOSITION,
                                              std::vector<std::string> arguments = {},
                                              ChildProcess::Output output = ChildProcess::Output::inherited) {
        const auto before = countEvents(helperLog(), "helper.server_active");
        auto helper = std::make_unique<ChildProcess>(program, std::move(arguments), output);
        const bool listening = eventually(
            [&] { return countEvents(helperLog(), "helper.server_active") > before || !helper->running(); },
            startGuard);
        EXPECT_TRUE(listening && helper->running()) << "the helper did not start";
        return helper;
    }

    // An agent that took control and holds it.
    std::unique_ptr<ChildProcess> holdingAgent(LeaseDuration lease = AgentRun{}.lease) {
        auto agent = startAgent({AgentScript::hold, consoleUser, lease});
        EXPECT_EQ(agent->readLine(reportGuard), "held");
        EXPECT_TRUE(control_->fansManual());
        return agent;
    }

    // The events of one helper process, in order.
    std::vector<HelperLogEvent> eventsOf(pid_t pid) const {
        std::vector<HelperLogEvent> events;
        for (auto& event : readHelperLog(helperLog())) {
            if (event.processIdentifier == pid) {
                events.push_back(std::move(event));
            }
        }
        return events;
    }

    std::optional<TemporaryFolder> root_;
    ScopedEnvironment environment_;
    std::unique_ptr<ChildProcess> device_;
    std::optional<DeviceControl> control_;
};

TEST_F(OstrelEndToEndTest, AnAgentsSessionWritesItsTargetsAndItsReleaseHandsTheFansBack) {
    auto helper = startHelper();
    auto agent = startAgent({AgentScript::session, consoleUser});
    EXPECT_EQ(agent->readLine(reportGuard), "released");
    EXPECT_EQ(statusText(agent->wait(reportGuard)), "exit 0");

    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& write : control_->successfulWrites()) {
        written.emplace_back(write.key, write.bytes);
    }
    // Force-test and manual mode, the two targets on both fans, then each fan back to automatic with its
    // target cleared, and force-test off.
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{
                           {"Ftst", "01"},
                           {"F0Md", "01"},
                           {"F1Md", "01"},
                           {"F0Tg", firstTarget},
                           {"F1Tg", firstTarget},
                           {"F0Tg", secondTarget},
                           {"F1Tg", secondTarget},
                           {"F0Md", "00"},
                           {"F0Tg", "00000000"},
                           {"F1Md", "00"},
                           {"F1Tg", "00000000"},
                           {"Ftst", "00"},
                       }));
    EXPECT_TRUE(control_->fansAutomatic());
    EXPECT_EQ(countEvents(helperLog(), "helper.session_acquired"), 1u);
    EXPECT_EQ(countEvents(helperLog(), "helper.release_result", "restored"), 1u);
}

TEST_F(OstrelEndToEndTest, AKilledAgentsFansGoBackWithItsConnectionNotAtTheEndOfItsLease) {
    auto helper = startHelper();
    auto agent = holdingAgent();
    agent->signal(SIGKILL);
    EXPECT_EQ(statusText(agent->wait(reportGuard)), "signal 9");

    EXPECT_TRUE(eventually([&] { return control_->fansAutomatic(); }, connectionLossGuard));
    EXPECT_TRUE(eventually(
        [&] { return countEvents(helperLog(), "helper.restore_result", "apple_ownership_verified") == 1; },
        connectionLossGuard));
    EXPECT_TRUE(helper->running());
}

TEST_F(OstrelEndToEndTest, ASilentAgentsTwoSecondLeaseEndsWithinAQuarterSecondOfItsDeadline) {
    auto helper = startHelper();
    // Taking the fans must fit in the 2 s lease. It waits 2 s for the tachometers whenever they have not
    // moved yet by the time the targets are written, so they are made to move already: a warm die has the
    // system's controller spin the fans up, and slowed rotors keep them accelerating all along.
    control_->request("temperature 60");
    control_->request("fault tachometer-slow * 100");
    auto agent = holdingAgent(LeaseDuration::validatingNanoseconds(2'000'000'000));
    EXPECT_TRUE(eventually([&] { return control_->fansAutomatic(); }, reportGuard));
    EXPECT_TRUE(agent->running()) << "the agent kept its connection open";

    // Measured on the device's clock: from the last target written to the first restoring write.
    const auto writes = control_->successfulWrites();
    std::optional<std::uint64_t> lastTarget;
    std::optional<std::uint64_t> firstRestoring;
    for (const auto& write : writes) {
        if (write.key == "F1Tg" && write.bytes != "00000000") {
            lastTarget = write.timeNanoseconds;
        }
        if (write.key == "F0Md" && write.bytes == "00" && !firstRestoring) {
            firstRestoring = write.timeNanoseconds;
        }
    }
    ASSERT_TRUE(lastTarget && firstRestoring);
    const auto gap = *firstRestoring - *lastTarget;
    // The lease is renewed after the write, so the gap is at least the lease; the deadline is looked at
    // every 250 ms; the restoration's own checks may follow its first write by up to 5 s.
    EXPECT_GE(gap, 2'000'000'000u);
    EXPECT_LE(gap, 2'250'000'000u + 5'000'000'000u);
}

TEST_F(OstrelEndToEndTest, AKilledHelpersOverrideIsRestoredByTheNextStartBeforeItListens) {
    auto helper = startHelper();
    auto agent = holdingAgent();
    helper->signal(SIGKILL);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "signal 9");
    agent.reset();
    // Nobody hands the fans back: the device keeps what the dead helper wrote.
    EXPECT_TRUE(control_->fansManual());

    auto next = startHelper();
    EXPECT_TRUE(control_->fansAutomatic());
    std::vector<std::string> sequence;
    for (const auto& event : eventsOf(next->pid())) {
        sequence.push_back(event.event +
                           (event.metadata.count("outcome") ? " " + event.metadata.at("outcome") : ""));
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"helper.process_start",
                                                  "helper.startup_recovery restored_apple_ownership",
                                                  "helper.server_active"}));

    // Back in the system's hands, the fans may be taken again.
    auto health = startAgent({AgentScript::health, consoleUser});
    EXPECT_EQ(health->readLine(reportGuard),
              "health " + std::to_string(rawValue(AgentHelperHealthState::appleOwned)) + " " +
                  std::to_string(rawValue(AgentHelperAdapterProfile::mac165FanV1)));
}

TEST_F(OstrelEndToEndTest, SigtermDuringASessionHandsTheFansBackAndExitsZero) {
    auto helper = startHelper();
    auto agent = holdingAgent();
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    EXPECT_TRUE(control_->fansAutomatic());
    const auto events = eventsOf(helper->pid());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "helper.termination_restore");
    EXPECT_EQ(events.back().level, "notice");
    EXPECT_EQ(events.back().metadata.at("outcome"), "apple_ownership_verified");
}

TEST_F(OstrelEndToEndTest, SigtermWhenTheDeviceIgnoresTheRestorationExitsOneWithACriticalLine) {
    auto helper = startHelper();
    auto agent = holdingAgent();
    control_->request("fault restoration ignored");
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 1");
    EXPECT_TRUE(control_->fansManual());
    const auto events = eventsOf(helper->pid());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "helper.termination_restore");
    EXPECT_EQ(events.back().level, "critical");
    EXPECT_EQ(events.back().metadata.at("outcome"), "hardware_fault");
}

TEST_F(OstrelEndToEndTest, OnlyTheConsoleUsersOwnNonRootAgentIsAdmitted) {
    auto helper = startHelper();
    for (const uid_t user : {uid_t{0}, uid_t{65533}}) {
        auto agent = startAgent({AgentScript::acquireOnce, user});
        const auto report = agent->readLine(reportGuard);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->rfind("refused ", 0), 0u) << "user " << user << ": " << *report;
    }
    EXPECT_EQ(countEvents(helperLog(), "helper.session_acquired"), 0u);
    auto admitted = startAgent({AgentScript::acquireOnce, consoleUser});
    EXPECT_EQ(admitted->readLine(reportGuard), "acquired");
}

// Without fan hardware the helper still serves health and answers acquisitions with a refusal.
// Without fan hardware the helper still serves health and answers acquisitions with a refusal; an override
// an earlier run left behind is beyond its reach, which it logs, and it exits 1 for it.
TEST_F(OstrelEndToEndTest, WithoutFanHardwareTheHelperServesButNeverTakesTheFans) {
    auto helper = startHelper(ORVELLA_OSTREL_TEST_COMPOSITION, {"--no-fan-hardware"});
    auto health = startAgent({AgentScript::health, consoleUser});
    EXPECT_EQ(health->readLine(reportGuard),
              "health " + std::to_string(rawValue(AgentHelperHealthState::appleOwned)) + " " +
                  std::to_string(rawValue(AgentHelperAdapterProfile::unavailable)));
    auto agent = startAgent({AgentScript::acquireOnce, consoleUser});
    EXPECT_EQ(agent->readLine(reportGuard), "rejected helperNotAppleOwned");
    EXPECT_EQ(countEvents(helperLog(), "helper.acquire_rejected"), 1u);
    EXPECT_TRUE(control_->successfulWrites().empty());
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");

    auto composed = startHelper();
    auto holding = holdingAgent();
    composed->signal(SIGKILL);
    EXPECT_EQ(statusText(composed->wait(reportGuard)), "signal 9");
    holding.reset();

    auto unequipped = startHelper(ORVELLA_OSTREL_TEST_COMPOSITION, {"--no-fan-hardware"});
    const auto started = eventsOf(unequipped->pid());
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[1].event, "helper.startup_recovery");
    EXPECT_EQ(started[1].level, "error");
    EXPECT_EQ(started[1].metadata.at("outcome"), "recovery_fault_appleOwnershipUnverified");
    EXPECT_TRUE(control_->fansManual());
    auto faulted = startAgent({AgentScript::health, consoleUser});
    EXPECT_EQ(faulted->readLine(reportGuard),
              "health " + std::to_string(rawValue(AgentHelperHealthState::hardwareFault)) + " " +
                  std::to_string(rawValue(AgentHelperAdapterProfile::unavailable)));
    unequipped->signal(SIGTERM);
    EXPECT_EQ(statusText(unequipped->wait(reportGuard)), "exit 1");
    EXPECT_EQ(eventsOf(unequipped->pid()).back().metadata.at("outcome"), "hardware_fault");
}

// The installed program composes the same: it finds the device's fans, hands back what an earlier run
// left, and stops cleanly.
TEST_F(OstrelEndToEndTest, TheInstalledProgramRestoresWhatAnEarlierRunLeftAndStopsCleanly) {
    // Started without standard descriptors, as a careless parent may: they are /dev/null, not its log.
    auto helper = startHelper(ORVELLA_OSTREL_PROGRAM, {}, ChildProcess::Output::closed);
    for (const int descriptor : {0, 1, 2}) {
        const auto link = "/proc/" + std::to_string(helper->pid()) + "/fd/" + std::to_string(descriptor);
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << descriptor;
    }
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    EXPECT_EQ(countEvents(helperLog(), "helper.startup_recovery", "ready"), 1u);
    EXPECT_EQ(countEvents(helperLog(), "helper.termination_restore", "not_required"), 1u);

    auto composed = startHelper();
    auto agent = holdingAgent();
    composed->signal(SIGKILL);
    EXPECT_EQ(statusText(composed->wait(reportGuard)), "signal 9");
    agent.reset();

    auto installed = startHelper(ORVELLA_OSTREL_PROGRAM);
    EXPECT_TRUE(control_->fansAutomatic());
    const auto started = eventsOf(installed->pid());
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[1].event, "helper.startup_recovery");
    EXPECT_EQ(started[1].level, "notice");
    EXPECT_EQ(started[1].metadata.at("outcome"), "restored_apple_ownership");
    installed->signal(SIGTERM);
    EXPECT_EQ(statusText(installed->wait(reportGuard)), "exit 0");
    EXPECT_EQ(eventsOf(installed->pid()).back().metadata.at("outcome"), "not_required");
}

} // namespace
} // namespace orvella::test
