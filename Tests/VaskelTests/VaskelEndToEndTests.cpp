// The agent with the helper and the virtual Mac16,5 as real processes: the build installed by the install
// step, the virtual device on its scripted thermal model, the helper's test composition (the helper's
// peer checks, admitting the installed agent; only who counts as the console user is its own), the
// installed agent as an unprivileged user, and the app played by a program with the app's identity.
#include "AgentEndToEndSupport.hpp"

#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::test {
namespace {

namespace fs = std::filesystem;

std::uint64_t monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// The dashboard's revision; 0 before the app was served.
std::uint64_t revisionOf(const std::map<std::string, std::string>& dashboard) {
    const auto found = dashboard.find("revision");
    return found == dashboard.end() ? 0 : std::stoull(found->second);
}

gid_t agentGroup() {
    const group* found = ::getgrnam(ORVELLA_AGENT_GROUP);
    return found ? found->gr_gid : 0;
}

class AgentEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installation_ = Installation::make(whyNot_); }
    static void TearDownTestSuite() { installation_.reset(); }

    void SetUp() override {
        if (!installation_) {
            GTEST_SKIP() << whyNot_;
        }
        // The helper pins the agent of this bundle.
        environment_.set("ORVELLA_BUNDLE_DIR", installation_->bundle().string());
        sandbox_.emplace(Sandbox::Agents::installed);
    }

    // The installed agent (or another program) as the agent's user, in its own folders.
    std::unique_ptr<ChildProcess> startAgent(const AgentHome& home, const fs::path& program,
                                             const Environment& extra = {},
                                             ChildProcess::Output output = ChildProcess::Output::inherited,
                                             int listeningSocket = -1) {
        auto environment = home.environment(sandbox_->environment());
        environment.insert(extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(program.string(), std::vector<std::string>{},
                                              ChildProcess::Options{.output = output,
                                                                    .environment = environment,
                                                                    .user = agentUser,
                                                                    .listeningSocket = listeningSocket});
    }
    std::unique_ptr<TestApp> startApp(const AgentHome& home) {
        return std::make_unique<TestApp>(installation_->app(), home.environment(sandbox_->environment()));
    }

    // The device, the helper, the agent and the app, once the agent finds its machine controllable and
    // the helper answering.
    void startSystem() {
        sandbox_->startDevice();
        helper_ = sandbox_->startHelper();
        home_.emplace(sandbox_->root(), "agent");
        agent_ = startAgent(*home_, installation_->agent());
        app_ = startApp(*home_);
        const auto ready = awaitDashboard(*app_, [](auto& d) { return d["helper"] == "authenticated"; });
        ASSERT_EQ(ready.at("cooling"), "controllable:apple-silicon-fan-v1:Mac16,5");
        ASSERT_EQ(ready.at("helper"), "authenticated");
        ASSERT_EQ(ready.at("phase"), "appleOwned");
        EXPECT_EQ(ready.at("temperatures"), "33");
        EXPECT_EQ(ready.at("fans"), "2");
    }

    // Cool Now, accepted and active, with the helper's writes in the device's command log.
    void takeControl() {
        EXPECT_EQ(app_->ask("cool-now 300"), "accepted phase=active");
        const auto active = awaitDashboard(*app_, [](auto& d) { return d["phase"] == "active"; });
        ASSERT_EQ(active.at("phase"), "active");
        ASSERT_TRUE(eventually([&] { return sandbox_->device().fansManual(); }, reportGuard));
        std::set<std::string> written;
        for (const auto& write : sandbox_->device().successfulWrites()) {
            written.insert(write.key + "=" + write.bytes);
        }
        for (const auto* expected : {"Ftst=01", "F0Md=01", "F1Md=01"}) {
            EXPECT_TRUE(written.contains(expected)) << expected;
        }
        EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                                [](const auto& w) { return w.starts_with("F0Tg="); }));
        EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                                [](const auto& w) { return w.starts_with("F1Tg="); }));
    }

    // After `since` (monotonic ns), the passes until the first active one; empty when none was active
    // within the guard, which ends the wait at the third pass.
    std::vector<std::string> passesUntilActive(std::uint64_t since) {
        std::vector<std::string> phases;
        eventually(
            [&] {
                phases.clear();
                for (const auto& [time, phase] : app_->passes()) {
                    if (time > since) {
                        phases.push_back(phase);
                    }
                }
                const auto active = std::find(phases.begin(), phases.end(), "active");
                if (active != phases.end()) {
                    phases.erase(active + 1, phases.end());
                    return true;
                }
                return phases.size() >= 3;
            },
            reportGuard);
        return phases;
    }

    static inline std::unique_ptr<Installation> installation_;
    static inline std::string whyNot_;
    ScopedEnvironment environment_;
    std::optional<Sandbox> sandbox_;
    std::unique_ptr<ChildProcess> helper_;
    std::optional<AgentHome> home_;
    std::unique_ptr<ChildProcess> agent_;
    std::unique_ptr<TestApp> app_;
};

// SIGTERM: the agent prepares, hands the fans back through the helper and says so before it exits 0.
// What it wrote is its user's alone: its set-group-ID group gains nothing from it.
TEST_F(AgentEndToEndTest, TakesControlOnTheScriptedModelAndHandsItBackWhenTerminated) {
    ASSERT_NO_FATAL_FAILURE(startSystem());
    ASSERT_NO_FATAL_FAILURE(takeControl());

    agent_->signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return home_->count("agent.shutdown_complete") == 1; }, reportGuard));
    // The agent logs its completion only after the helper answered its restoration, and the helper logs
    // that before it answers: read now, a restoration on the lost connection could not be the one seen.
    EXPECT_EQ(sandbox_->count("helper.restore_result", "apple_ownership_verified"), 1u);
    EXPECT_EQ(statusText(agent_->wait(reportGuard)), "exit 0");
    EXPECT_TRUE(sandbox_->device().fansAutomatic());

    const auto names = home_->eventNames();
    const auto prepare = std::find(names.begin(), names.end(), "agent.shutdown_prepare");
    ASSERT_NE(prepare, names.end());
    EXPECT_EQ(std::find(prepare, names.end(), "agent.shutdown_complete") - prepare, 1);
    // Nothing was left to restore when its connection closed.
    EXPECT_EQ(sandbox_->count("helper.restore_result"), 1u);
    EXPECT_EQ(entriesOpenToOthers(home_->folder()), std::vector<std::string>{});
}

// SIGKILL: the helper notices the lost connection and hands the fans back at once, long before the lease
// (50.4 s) would have run out.
TEST_F(AgentEndToEndTest, TheFansGoBackAtOnceWhenTheAgentIsKilled) {
    ASSERT_NO_FATAL_FAILURE(startSystem());
    ASSERT_NO_FATAL_FAILURE(takeControl());

    agent_->signal(SIGKILL);
    EXPECT_EQ(statusText(agent_->wait(reportGuard)), "signal 9");
    EXPECT_TRUE(eventually([&] { return sandbox_->device().fansAutomatic(); }, std::chrono::seconds(10)));
    // The helper logs the restoration once it verified it, after the device's last write.
    EXPECT_TRUE(
        eventually([&] { return sandbox_->count("helper.restore_result", "apple_ownership_verified") == 1; },
                   reportGuard));
    EXPECT_EQ(home_->count("agent.shutdown_prepare"), 0u);
}

// SIGKILL of the helper: the helper started again restores the fans before it listens, and the agent, left
// running, takes control again within two passes of the helper's return, never reporting a fault. Once
// with the helper back before the agent's next pass, once after a pass found it gone.
TEST_F(AgentEndToEndTest, TakesControlAgainAfterTheHelperIsKilled) {
    ASSERT_NO_FATAL_FAILURE(startSystem());
    ASSERT_NO_FATAL_FAILURE(takeControl());
    const pid_t agent = agent_->pid();

    for (const bool passWithoutHelper : {false, true}) {
        SCOPED_TRACE(passWithoutHelper ? "a pass without the helper" : "the helper back at once");
        helper_->signal(SIGKILL);
        ASSERT_EQ(statusText(helper_->wait(reportGuard)), "signal 9");
        // The device holds what the killed helper wrote.
        EXPECT_TRUE(sandbox_->device().fansManual());
        if (passWithoutHelper) {
            const auto killed = monotonicNow();
            ASSERT_TRUE(eventually(
                [&] {
                    const auto passes = app_->passes();
                    return !passes.empty() && passes.back().first > killed;
                },
                reportGuard));
        }
        const auto writesBefore = sandbox_->device().successfulWrites().size();
        helper_ = sandbox_->startHelper();
        const auto back = monotonicNow();

        // Recovery, then the listener, then the agent's new session.
        std::vector<std::string> helperEvents;
        for (const auto& event : sandbox_->eventsOf(helper_->pid())) {
            helperEvents.push_back(event.text());
        }
        ASSERT_GE(helperEvents.size(), 3u);
        EXPECT_EQ(helperEvents[1], "helper.startup_recovery outcome=restored_apple_ownership");
        EXPECT_EQ(helperEvents[2], "helper.server_active");

        const auto phases = passesUntilActive(back);
        ASSERT_FALSE(phases.empty());
        EXPECT_EQ(phases.back(), "active");
        EXPECT_LE(phases.size(), 2u) << "passes after the helper's return: " << phases.size();
        EXPECT_EQ(std::count(phases.begin(), phases.end(), "faulted"), 0);
        EXPECT_TRUE(eventually([&] { return sandbox_->device().fansManual(); }, reportGuard));

        // The restoration reached the device before the new session's first write.
        const auto writes = sandbox_->device().successfulWrites();
        const auto since = writes.begin() + static_cast<std::ptrdiff_t>(writesBefore);
        const auto restored = std::find_if(since, writes.end(),
                                           [](const auto& w) { return w.key == "Ftst" && w.bytes == "00"; });
        const auto taken = std::find_if(since, writes.end(),
                                        [](const auto& w) { return w.key == "Ftst" && w.bytes == "01"; });
        EXPECT_LT(restored, taken);
        EXPECT_NE(taken, writes.end());
    }
    EXPECT_TRUE(agent_->running());
    EXPECT_EQ(agent_->pid(), agent);
}

// The device's sleep and wake: the fans go back before the sleep, control is reconciled after the wake,
// and the dashboard's revision moves on.
TEST_F(AgentEndToEndTest, SleepAndWakeFromTheDevice) {
    ASSERT_NO_FATAL_FAILURE(startSystem());
    ASSERT_NO_FATAL_FAILURE(takeControl());
    const auto before = revisionOf(app_->dashboard());

    sandbox_->device().request("sleep");
    ASSERT_TRUE(eventually([&] { return home_->count("agent.sleep_prepare") == 1; }, reportGuard));
    EXPECT_TRUE(eventually([&] { return sandbox_->device().fansAutomatic(); }, reportGuard));

    sandbox_->device().request("wake");
    ASSERT_TRUE(eventually([&] { return home_->count("agent.wake_reconcile") == 1; }, reportGuard));
    const auto active = awaitDashboard(*app_, [](auto& d) { return d["phase"] == "active"; });
    EXPECT_EQ(active.at("phase"), "active");
    EXPECT_GT(revisionOf(active), before);
    EXPECT_TRUE(eventually([&] { return sandbox_->device().fansManual(); }, reportGuard));

    const auto names = home_->eventNames();
    EXPECT_LT(std::find(names.begin(), names.end(), "agent.sleep_prepare"),
              std::find(names.begin(), names.end(), "agent.wake_reconcile"));
}

// Without the device the agent reads the host and only monitors. It serves the app on a socket its service
// manager made and handed over: the app finds the agent behind it, not the manager.
TEST_F(AgentEndToEndTest, MonitorsTheHostWithoutTheDeviceOnAHandedOverSocket) {
    AgentHome home{sandbox_->root(), "agent"};
    // The service manager's part: the user's socket folder and a listening socket in it, made by another
    // process than the agent.
    const auto folder = home.socket().parent_path();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), agentUser, agentUser), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    home.socket().string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::chown(home.socket().c_str(), agentUser, agentUser), 0);
    ASSERT_EQ(::chmod(home.socket().c_str(), 0600), 0);
    ASSERT_EQ(::listen(listening, 16), 0);
    struct stat made {};
    ASSERT_EQ(::stat(home.socket().c_str(), &made), 0);

    auto agent = startAgent(home, installation_->agent(), {}, ChildProcess::Output::inherited, listening);
    auto app = startApp(home);
    const auto dashboard = awaitDashboard(*app, [](auto& d) { return revisionOf(d) >= 2; });
    ASSERT_TRUE(dashboard.contains("cooling")) << "the app was not served";
    EXPECT_TRUE(dashboard.at("cooling").starts_with("monitoringOnly:")) << dashboard.at("cooling");
    EXPECT_EQ(dashboard.at("temperatures"), "0");
    EXPECT_EQ(dashboard.at("fans"), "0");
    EXPECT_NE(dashboard.at("processes"), "0");
    EXPECT_EQ(home.count("agent.power_events_unavailable"), 1u);

    struct stat served {};
    ASSERT_EQ(::stat(home.socket().c_str(), &served), 0);
    EXPECT_EQ(served.st_ino, made.st_ino) << "the agent made a socket of its own";
    agent->signal(SIGTERM);
    EXPECT_EQ(statusText(agent->wait(reportGuard)), "exit 0");
    ::close(listening);
}

// The helper admits the installed agent only: code brought in with LD_PRELOAD never runs in it, and a copy
// of it elsewhere, or one without its group that runs the brought-in code, is never answered.
TEST_F(AgentEndToEndTest, TheHelperAdmitsOnlyTheInstalledAgent) {
    sandbox_->startDevice();
    helper_ = sandbox_->startHelper();
    // A sanitized agent would refuse to start with a library loaded before the sanitizer's runtime.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const Environment preload{
        {"LD_PRELOAD", installation_->injectedLibrary().string()},
        {"ASAN_OPTIONS", (sanitizerOptions ? std::string{sanitizerOptions} + ":" : std::string{}) +
                             "verify_asan_link_order=0"}};

    {
        AgentHome home{sandbox_->root(), "installed"};
        auto agent = startAgent(home, installation_->agent(), preload, ChildProcess::Output::captured);
        auto app = startApp(home);
        const auto ready = awaitDashboard(*app, [](auto& d) { return d["helper"] == "authenticated"; });
        EXPECT_EQ(ready.at("helper"), "authenticated");
        agent->signal(SIGTERM);
        EXPECT_EQ(statusText(agent->wait(reportGuard)), "exit 0");
        EXPECT_EQ(agent->readLine(std::chrono::milliseconds(0)), std::nullopt) << "the library was loaded";
    }

    struct Case {
        const char* name;
        std::string folder;
        fs::path program;
        Environment environment;
        std::optional<std::string> output;
    };
    const std::vector<Case> cases{
        {"a copy elsewhere",
         "elsewhere",
         installation_->copyOfAgent("elsewhere", agentGroup(), 02755),
         {},
         std::nullopt},
        {"a copy without the group, with the library", "plain", installation_->copyOfAgent("plain", 0, 0755),
         preload, "injected"},
    };
    struct Running {
        AgentHome home;
        std::unique_ptr<ChildProcess> agent;
        std::unique_ptr<TestApp> app;
    };
    std::vector<Running> running;
    for (const auto& c : cases) {
        AgentHome home{sandbox_->root(), c.folder};
        auto agent = startAgent(home, c.program, c.environment, ChildProcess::Output::captured);
        auto app = startApp(home);
        running.push_back({std::move(home), std::move(agent), std::move(app)});
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& [home, agent, app] = running[i];
        // Three passes: long enough for a helper that answers.
        const auto seen = awaitDashboard(*app, [](auto& d) { return revisionOf(d) >= 3; });
        ASSERT_TRUE(seen.contains("helper")) << "the app was not served: " << app->ask("dashboard 0");
        EXPECT_EQ(seen.at("helper"), "enabledAwaitingAuthentication");
        // Asked to cool, it waits for a helper that never answers it.
        EXPECT_EQ(app->ask("cool-now 300"), "accepted phase=awaitingHelperAuthentication");
        EXPECT_EQ(app->dashboard().at("phase"), "awaitingHelperAuthentication");
        EXPECT_EQ(agent->readLine(cases[i].output ? reportGuard : std::chrono::milliseconds(0)),
                  cases[i].output);
    }
    EXPECT_EQ(sandbox_->count("helper.session_acquired"), 0u);
}

// The ListenStream= of the agent's socket unit, as the build's bundle carries it.
std::string unitListenStream() {
    std::ifstream unit{fs::path{ORVELLA_BUILD_DIR} / "Orvella" / "Resources" / "systemd" /
                       "tech.larkspan.orvella.agent.socket"};
    for (std::string line; std::getline(unit, line);) {
        if (line.starts_with("ListenStream=")) {
            return line.substr(std::string_view{"ListenStream="}.size());
        }
    }
    return {};
}

// The variables of the agent program run by this process's user, with its folders below `home`, the
// runtime folder and the helper's as given, and no device.
Environment programEnvironment(const fs::path& home, const fs::path& runtime, const fs::path& helperRuntime) {
    return {
        {"HOME", home.string()},
        {"ORVELLA_STATE_HOME", (home / "state").string()},
        {"ORVELLA_DATA_HOME", (home / "data").string()},
        {"ORVELLA_CONFIG_HOME", (home / "config").string()},
        {"ORVELLA_RUNTIME_DIR", runtime.string()},
        {"ORVELLA_VIRTUAL_MAC_DIR", (home / "no-device").string()},
        {"ORVELLA_SYSTEM_RUNTIME_DIR", helperRuntime.string()},
    };
}

// The log keeps the error's type only: whoever started the agent reads on standard error where it could
// not listen, and why.
TEST(AgentProgramTest, ASocketPathTooLongIsNamedOnStandardError) {
    TemporaryFolder folder;
    const auto runtime = folder.path() / std::string(100, 'r');
    const auto environment = programEnvironment(folder.path(), runtime, folder.path() / "no-helper");
    ChildProcess agent{ORVELLA_VASKEL_PROGRAM,
                       {},
                       ChildProcess::Options{.output = ChildProcess::Output::capturedWithErrors,
                                             .environment = environment}};
    std::string said;
    while (const auto line = agent.readLine(startGuard)) {
        said += *line + "\n";
    }
    EXPECT_EQ(statusText(agent.wait(startGuard)), "exit 1");
    EXPECT_NE(said.find("Vaskel: socket path too long ("), std::string::npos) << said;
    EXPECT_NE(said.find(" bytes, at most 107): " + (runtime / "orvella").string() + "/"), std::string::npos)
        << said;
}

// The helper is reached on first use, and a failed connection is not logged: a helper socket that no
// address can hold is named at the start on standard error, and the agent runs on without it.
TEST(AgentProgramTest, AHelperSocketPathTooLongIsNamedOnStandardError) {
    TemporaryFolder folder;
    fs::create_directories(folder.path() / "run");
    fs::permissions(folder.path() / "run", fs::perms(0700));
    const auto helperRuntime = folder.path() / std::string(100, 'h');
    const auto environment = programEnvironment(folder.path(), folder.path() / "run", helperRuntime);
    ChildProcess agent{ORVELLA_VASKEL_PROGRAM,
                       {},
                       ChildProcess::Options{.output = ChildProcess::Output::capturedWithErrors,
                                             .environment = environment}};
    std::string said;
    while (said.find("Vaskel: ") == std::string::npos) {
        const auto line = agent.readLine(startGuard);
        if (!line) {
            break;
        }
        said += *line + "\n";
    }
    EXPECT_NE(said.find("Vaskel: the helper cannot be reached: socket path too long ("), std::string::npos)
        << said;
    EXPECT_NE(said.find(" bytes, at most 107): " + helperRuntime.string() + "/"), std::string::npos) << said;
    const auto log = folder.path() / "state" / "Orvella" / "Logs" / "agent.log";
    EXPECT_TRUE(eventually(
        [&] {
            const auto events = readHelperLog(log);
            return std::any_of(events.begin(), events.end(),
                               [](const auto& e) { return e.event == "agent.monitoring_start"; });
        },
        startGuard));
    agent.signal(SIGTERM);
    EXPECT_EQ(statusText(agent.wait(reportGuard)), "exit 0");
}

// A history database that cannot be made is logged once; the agent runs on without one and still ends
// cleanly. The program from the build runs as this process's user, root or not.
TEST(AgentProgramTest, RunsWithoutItsHistoryWhenTheDatabaseCannotBeMade) {
    TemporaryFolder folder;
    writeFile(folder.path() / "data", "a file where the data folder belongs");
    fs::create_directories(folder.path() / "run");
    fs::permissions(folder.path() / "run", fs::perms(0700));
    const auto environment =
        programEnvironment(folder.path(), folder.path() / "run", folder.path() / "no-helper");
    ChildProcess agent{ORVELLA_VASKEL_PROGRAM, {}, ChildProcess::Options{.environment = environment}};
    const auto log = folder.path() / "state" / "Orvella" / "Logs" / "agent.log";
    const auto count = [&](const std::string& event) {
        const auto events = readHelperLog(log);
        return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.event == event; });
    };
    ASSERT_TRUE(eventually([&] { return count("agent.monitoring_start") == 1; }, startGuard));
    // It listens where its socket unit has the user's service manager listen for it (%t: the runtime folder).
    const auto socket = unitListenStream();
    ASSERT_TRUE(socket.starts_with("%t/")) << socket;
    const auto listening = folder.path() / "run" / socket.substr(3);
    EXPECT_TRUE(eventually([&] { return fs::exists(listening); }, startGuard))
        << "nothing listens at " << listening;
    EXPECT_TRUE(agent.running());

    agent.signal(SIGTERM);
    EXPECT_EQ(statusText(agent.wait(reportGuard)), "exit 0");
    EXPECT_EQ(count("agent.telemetry_store_open_failed"), 1);
    EXPECT_EQ(count("agent.shutdown_complete"), 1);
    const auto events = readHelperLog(log);
    const auto failure = std::find_if(events.begin(), events.end(), [](const auto& e) {
        return e.event == "agent.telemetry_store_open_failed";
    });
    ASSERT_NE(failure, events.end());
    EXPECT_EQ(failure->level, "error");
    EXPECT_TRUE(failure->metadata.contains("error_type"));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "data"));
}

} // namespace
} // namespace orvella::test
