// The helper's promise, end to end: whatever happens to the agent or to the helper itself, the fans go
// back to the system. The virtual Mac16,5, the helper and the agents are real processes on real sockets;
// what was written is read from the device's command log, what happened from the helper's log.
#include "EndToEndSupport.hpp"

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <Platform/IPC/RefusalReportLimiter.hpp>
#include <Support/BoundedWait.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::test {
namespace {

// Shorter than the 50.4 s lease the agents ask for, so a restoration seen within it came from the lost
// connection, not from the lease.
constexpr auto connectionLossGuard = 40s;

std::string healthText(AgentHelperHealthState state, AgentHelperAdapterProfile profile) {
    return "health " + std::to_string(rawValue(state)) + " " + std::to_string(rawValue(profile));
}

class OstrelEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the helper's socket folder and the fan controller's writes belong to root";
        }
        sandbox_.emplace();
        sandbox_->startDevice();
    }

    const DeviceControl& device() const { return sandbox_->device(); }

    // An agent that took control and holds it.
    std::unique_ptr<TestAgent> holdingAgent(std::uint64_t lease = productionLeaseNanoseconds) {
        auto agent = sandbox_->startAgent();
        EXPECT_EQ(agent->acquire(lease), "acquired");
        EXPECT_EQ(agent->update(firstDemand), "applied");
        EXPECT_TRUE(device().fansManual());
        return agent;
    }

    std::optional<Sandbox> sandbox_;
};

TEST_F(OstrelEndToEndTest, AnAgentsSessionWritesItsTargetsAndItsReleaseHandsTheFansBack) {
    auto helper = sandbox_->startHelper();
    auto agent = sandbox_->startAgent();
    EXPECT_EQ(agent->acquire(), "acquired");
    EXPECT_EQ(agent->update(firstDemand), "applied");
    EXPECT_EQ(agent->update(secondDemand), "applied");
    EXPECT_EQ(agent->release(), "restored apple_ownership_verified");

    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& write : device().successfulWrites()) {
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
    EXPECT_TRUE(device().fansAutomatic());
    EXPECT_EQ(sandbox_->count("helper.session_acquired"), 1u);
    EXPECT_EQ(sandbox_->count("helper.release_result", "restored"), 1u);
}

TEST_F(OstrelEndToEndTest, AKilledAgentsFansGoBackWithItsConnectionNotAtTheEndOfItsLease) {
    auto helper = sandbox_->startHelper();
    auto agent = holdingAgent();
    agent->process().signal(SIGKILL);
    EXPECT_EQ(statusText(agent->process().wait(reportGuard)), "signal 9");

    EXPECT_TRUE(eventually([&] { return device().fansAutomatic(); }, connectionLossGuard));
    EXPECT_TRUE(
        eventually([&] { return sandbox_->count("helper.restore_result", "apple_ownership_verified") == 1; },
                   connectionLossGuard));
    EXPECT_TRUE(helper->running());
}

TEST_F(OstrelEndToEndTest, ASilentAgentsTwoSecondLeaseEndsWithinAQuarterSecondOfItsDeadline) {
    auto helper = sandbox_->startHelper();
    // Taking the fans must fit in the 2 s lease. It waits 2 s for the tachometers whenever they have not
    // moved yet by the time the targets are written, so they are made to move already: a warm die has the
    // system's controller spin the fans up, and slowed rotors keep them accelerating all along.
    device().request("temperature 60");
    device().request("fault tachometer-slow * 100");
    auto agent = holdingAgent(shortestLeaseNanoseconds);
    EXPECT_TRUE(eventually([&] { return device().fansAutomatic(); }, reportGuard));
    EXPECT_TRUE(agent->process().running()) << "the agent kept its connection open";

    // Measured on the device's clock: from the last target written to the first restoring write.
    const auto writes = device().successfulWrites();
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

// The controller stops answering (its program is stopped) while a silent agent's lease runs out, and
// answers again, late replies and all, after the helper's calls have gone unanswered for about ten seconds:
// the restoration owed since then gets through at the next retry.
TEST_F(OstrelEndToEndTest, AControllerSilentForAWhileIsReachedAgainOnceItAnswers) {
    auto helper = sandbox_->startHelper();
    device().request("temperature 60");
    device().request("fault tachometer-slow * 100");
    auto agent = holdingAgent(shortestLeaseNanoseconds);
    sandbox_->deviceProcess().signal(SIGSTOP);
    // The restoration at expiry and the first two retries each wait 2 s for a reply that does not come.
    const bool unanswered =
        eventually([&] { return sandbox_->count("helper.restore_retry_failed") >= 2; }, reportGuard);
    sandbox_->deviceProcess().signal(SIGCONT);
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(sandbox_->count("helper.lease_expiry_restore_unverified"), 1u);

    // The third retry follows the second after 4 s; then the restoration's writes and its first check.
    EXPECT_TRUE(eventually([&] { return device().fansAutomatic(); }, 4s + 1s + 5s));
    EXPECT_TRUE(eventually([&] { return sandbox_->count("helper.restore_retry_succeeded") == 1; }, 10s));
    EXPECT_EQ(sandbox_->startAgent()->health(),
              healthText(AgentHelperHealthState::appleOwned, AgentHelperAdapterProfile::mac165FanV1));
}

TEST_F(OstrelEndToEndTest, AKilledHelpersOverrideIsRestoredByTheNextStartBeforeItListens) {
    auto helper = sandbox_->startHelper();
    auto agent = holdingAgent();
    helper->signal(SIGKILL);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "signal 9");
    agent.reset();
    // Nobody hands the fans back: the device keeps what the dead helper wrote.
    EXPECT_TRUE(device().fansManual());

    auto next = sandbox_->startHelper();
    EXPECT_TRUE(device().fansAutomatic());
    std::vector<std::string> sequence;
    for (const auto& event : sandbox_->eventsOf(next->pid())) {
        sequence.push_back(event.event +
                           (event.metadata.count("outcome") ? " " + event.metadata.at("outcome") : ""));
    }
    EXPECT_EQ(sequence, (std::vector<std::string>{"helper.process_start",
                                                  "helper.startup_recovery restored_apple_ownership",
                                                  "helper.server_active"}));

    // Back in the system's hands, the fans may be taken again.
    EXPECT_EQ(sandbox_->startAgent()->health(),
              healthText(AgentHelperHealthState::appleOwned, AgentHelperAdapterProfile::mac165FanV1));
}

TEST_F(OstrelEndToEndTest, SigtermDuringASessionHandsTheFansBackAndExitsZero) {
    auto helper = sandbox_->startHelper();
    auto agent = holdingAgent();
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    EXPECT_TRUE(device().fansAutomatic());
    const auto events = sandbox_->eventsOf(helper->pid());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "helper.termination_restore");
    EXPECT_EQ(events.back().level, "notice");
    EXPECT_EQ(events.back().metadata.at("outcome"), "apple_ownership_verified");
}

TEST_F(OstrelEndToEndTest, SigtermWhenTheDeviceIgnoresTheRestorationExitsOneWithACriticalLine) {
    auto helper = sandbox_->startHelper();
    auto agent = holdingAgent();
    device().request("fault restoration ignored");
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 1");
    EXPECT_TRUE(device().fansManual());
    const auto events = sandbox_->eventsOf(helper->pid());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "helper.termination_restore");
    EXPECT_EQ(events.back().level, "critical");
    EXPECT_EQ(events.back().metadata.at("outcome"), "hardware_fault");
}

TEST_F(OstrelEndToEndTest, OnlyTheConsoleUsersOwnNonRootAgentIsAdmitted) {
    auto helper = sandbox_->startHelper();
    for (const uid_t user : {uid_t{0}, uid_t{65533}}) {
        const auto report = sandbox_->startAgent(user)->acquire();
        EXPECT_EQ(report.rfind("refused ", 0), 0u) << "user " << user << ": " << report;
    }
    // Each refusal is logged with its cause.
    const auto refusals = [&] {
        const auto events = sandbox_->events();
        return std::count_if(events.begin(), events.end(), [](const HelperLogEvent& event) {
            return event.text().starts_with("helper.ipc_fault cause=not_console_user kind=peer_refused "
                                            "reason=not a process of the console user (pid ");
        });
    };
    EXPECT_TRUE(eventually([&] { return refusals() >= 2; }, reportGuard)) << refusals() << " refusals logged";
    EXPECT_EQ(sandbox_->count("helper.session_acquired"), 0u);
    EXPECT_EQ(sandbox_->startAgent()->acquire(), "acquired");
}

// Connects to the helper and waits until it closes the connection unread.
::testing::AssertionResult refusedByHelper(const std::filesystem::path& socket) {
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) {
        return ::testing::AssertionFailure() << "no socket: " << std::strerror(errno);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    auto result = ::testing::AssertionSuccess();
    pollfd ready{.fd = client, .events = POLLIN, .revents = 0};
    char byte = 0;
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        result = ::testing::AssertionFailure() << "cannot connect: " << std::strerror(errno);
    } else if (::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds{reportGuard}.count())) != 1) {
        result = ::testing::AssertionFailure() << "the helper kept the connection open";
    } else if (const auto got = ::read(client, &byte, 1); got != 0 && !(got < 0 && errno == ECONNRESET)) {
        result = ::testing::AssertionFailure() << "the helper wrote to a refused peer";
    }
    ::close(client);
    return result;
}

// The helper's socket is open to every local user. One who loops over connections it refuses leaves the first
// few of each minute in its log and the count of the rest, not a flood that rotates its own records away.
TEST_F(OstrelEndToEndTest, AFloodOfRefusedConnectionsLeavesAFewLinesAndTheirCount) {
    auto helper = sandbox_->startHelper();
    const auto socket = sandbox_->root() / "run" / agentHelperServiceName().socketPath().filename();
    constexpr std::uint64_t connections = 20'000;
    const auto began = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < connections; ++i) {
        ASSERT_TRUE(refusedByHelper(socket)) << "connection " << i;
    }
    // What the minute still open counted is logged when the helper stops.
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    const auto minutes = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - began).count());

    const auto events = sandbox_->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().text().rfind("helper.process_start", 0), 0u) << events.front().text();
    EXPECT_EQ(events.front().processIdentifier, helper->pid());
    EXPECT_EQ(events.back().event, "helper.termination_restore");

    // This process runs as root, never the console user.
    const std::string refusal =
        "not a process of the console user (pid " + std::to_string(::getpid()) + ", uid 0)";
    const std::regex countOf{"([0-9]+) more refusals? of uid 0 within 60 s, not reported one by one"};
    std::uint64_t oneByOne = 0;
    std::uint64_t counts = 0;
    std::uint64_t counted = 0;
    for (const auto& event : events) {
        if (event.event != "helper.ipc_fault") {
            continue;
        }
        EXPECT_EQ(event.metadata.at("kind"), "peer_refused");
        EXPECT_EQ(event.metadata.at("cause"), "not_console_user");
        const auto& reason = event.metadata.at("reason");
        if (std::smatch count; reason == refusal) {
            ++oneByOne;
        } else if (std::regex_match(reason, count, countOf)) {
            ++counts;
            counted += std::stoull(count[1]);
        } else {
            ADD_FAILURE() << reason;
        }
    }
    EXPECT_EQ(oneByOne + counted, connections);
    // A window opens at a refusal and lasts a minute: no more than one for each minute begun.
    const RefusalReportLimits limits;
    EXPECT_LE(oneByOne, (minutes + 1) * limits.reportedPerWindow);
    EXPECT_LE(counts, minutes + 1);
}

// The console user's processes hold no more than their share of the helper's connections. One that loops
// over connections beyond it, beside its agents, leaves the first few of each minute in the helper's log and
// the count of the rest, which the helper writes when it stops.
TEST_F(OstrelEndToEndTest, AFloodOfConnectionsBeyondAUsersShareLeavesAFewLinesAndTheirCount) {
    auto helper = sandbox_->startHelper();
    std::vector<std::unique_ptr<TestAgent>> agents;
    for (std::size_t i = 0; i < agentHelperListenerOptions.maximumConnectionsPerUser; ++i) {
        agents.push_back(sandbox_->startAgent());
        ASSERT_EQ(agents.back()->health().rfind("health ", 0), 0u) << "agent " << i;
    }
    const auto socket = sandbox_->root() / "run" / agentHelperServiceName().socketPath().filename();
    constexpr std::uint64_t connections = 300;
    const auto began = std::chrono::steady_clock::now();
    const pid_t flooding = ::fork();
    if (flooding == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(consoleUser) != 0 || ::setuid(consoleUser) != 0) {
            ::_exit(2);
        }
        for (std::uint64_t i = 0; i < connections; ++i) {
            if (!refusedByHelper(socket)) {
                ::_exit(3);
            }
        }
        ::_exit(0);
    }
    ASSERT_GT(flooding, 0);
    EXPECT_EQ(statusText(waitForChild(flooding, reportGuard)), "exit 0");
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    const auto minutes = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - began).count());

    const auto events = sandbox_->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "helper.termination_restore");
    const std::regex countOf{"([0-9]+) more refusals? of uid " + std::to_string(consoleUser) +
                             " within 60 s, not reported one by one"};
    std::uint64_t oneByOne = 0;
    std::uint64_t counts = 0;
    std::uint64_t counted = 0;
    for (const auto& event : events) {
        if (event.event != "helper.ipc_fault" ||
            event.metadata.at("kind") != "user_connection_limit_reached") {
            continue;
        }
        // The line of one refused peer keeps no text; a count's text is fixed, and kept with its cause.
        if (!event.metadata.contains("cause")) {
            ++oneByOne;
        } else if (std::smatch count; event.metadata.at("cause") == "user_connection_limit_reached" &&
                                      std::regex_match(event.metadata.at("reason"), count, countOf)) {
            ++counts;
            counted += std::stoull(count[1]);
        } else {
            ADD_FAILURE() << event.text();
        }
    }
    EXPECT_EQ(oneByOne + counted, connections);
    const RefusalReportLimits limits;
    EXPECT_LE(oneByOne, (minutes + 1) * limits.reportedPerWindow);
    EXPECT_LE(counts, minutes + 1);
}

// Without fan hardware the helper still serves health and answers acquisitions with a refusal; an override
// an earlier run left behind is beyond its reach, which it logs, and it exits 1 for it.
TEST_F(OstrelEndToEndTest, WithoutFanHardwareTheHelperServesButNeverTakesTheFans) {
    auto helper = sandbox_->startHelper({"--no-fan-hardware"});
    EXPECT_EQ(sandbox_->startAgent()->health(),
              healthText(AgentHelperHealthState::appleOwned, AgentHelperAdapterProfile::unavailable));
    EXPECT_EQ(sandbox_->startAgent()->acquire(), "rejected helperNotAppleOwned");
    EXPECT_EQ(sandbox_->count("helper.acquire_rejected"), 1u);
    EXPECT_TRUE(device().successfulWrites().empty());
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");

    auto composed = sandbox_->startHelper();
    auto holding = holdingAgent();
    composed->signal(SIGKILL);
    EXPECT_EQ(statusText(composed->wait(reportGuard)), "signal 9");
    holding.reset();

    auto unequipped = sandbox_->startHelper({"--no-fan-hardware"});
    const auto started = sandbox_->eventsOf(unequipped->pid());
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[1].event, "helper.startup_recovery");
    EXPECT_EQ(started[1].level, "error");
    EXPECT_EQ(started[1].metadata.at("outcome"), "recovery_fault_appleOwnershipUnverified");
    EXPECT_TRUE(device().fansManual());
    EXPECT_EQ(sandbox_->startAgent()->health(),
              healthText(AgentHelperHealthState::hardwareFault, AgentHelperAdapterProfile::unavailable));
    unequipped->signal(SIGTERM);
    EXPECT_EQ(statusText(unequipped->wait(reportGuard)), "exit 1");
    EXPECT_EQ(sandbox_->eventsOf(unequipped->pid()).back().metadata.at("outcome"), "hardware_fault");
}

// The installed program composes the same: it finds the device's fans, hands back what an earlier run
// left, and stops cleanly.
TEST_F(OstrelEndToEndTest, TheInstalledProgramRestoresWhatAnEarlierRunLeftAndStopsCleanly) {
    // Started without standard descriptors, as a careless parent may: they are /dev/null, not its log.
    auto helper = sandbox_->startHelper({}, ORVELLA_OSTREL_PROGRAM, ChildProcess::Output::closed);
    for (const int descriptor : {0, 1, 2}) {
        const auto link = "/proc/" + std::to_string(helper->pid()) + "/fd/" + std::to_string(descriptor);
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << descriptor;
    }
    helper->signal(SIGTERM);
    EXPECT_EQ(statusText(helper->wait(reportGuard)), "exit 0");
    EXPECT_EQ(sandbox_->count("helper.startup_recovery", "ready"), 1u);
    EXPECT_EQ(sandbox_->count("helper.termination_restore", "not_required"), 1u);

    auto composed = sandbox_->startHelper();
    auto agent = holdingAgent();
    composed->signal(SIGKILL);
    EXPECT_EQ(statusText(composed->wait(reportGuard)), "signal 9");
    agent.reset();

    auto installed = sandbox_->startHelper({}, ORVELLA_OSTREL_PROGRAM);
    EXPECT_TRUE(device().fansAutomatic());
    const auto started = sandbox_->eventsOf(installed->pid());
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[1].event, "helper.startup_recovery");
    EXPECT_EQ(started[1].level, "notice");
    EXPECT_EQ(started[1].metadata.at("outcome"), "restored_apple_ownership");
    installed->signal(SIGTERM);
    EXPECT_EQ(statusText(installed->wait(reportGuard)), "exit 0");
    EXPECT_EQ(sandbox_->eventsOf(installed->pid()).back().metadata.at("outcome"), "not_required");
}

} // namespace
} // namespace orvella::test
