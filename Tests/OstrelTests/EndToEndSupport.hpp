// Real processes for the end-to-end tests: the virtual device, the helper, and agents; and what the tests
// read of them (the device's status and command log, the helper's log). Everything a test starts lives in
// its own sandbox, a temporary root with its own environment, so sandboxes may run side by side.
#pragma once

#include <FanControlContracts/LeaseDuration.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella::test {

using namespace std::chrono_literals;

// Guards against a hang; none of them is a timing the tests check.
inline constexpr auto startGuard = 30s;
inline constexpr auto reportGuard = 90s;

inline constexpr uid_t consoleUser = 65534; // the test composition's console user

// The lease the agent asks for in production, and the shortest the helper grants.
inline constexpr std::uint64_t productionLeaseNanoseconds = 50'400'000'000;
inline constexpr std::uint64_t shortestLeaseNanoseconds = 2'000'000'000;

// Waits until the condition holds, looking every 20 ms; false once the guard has passed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds guard);

// Variables set for a started program on top of this process's environment.
using Environment = std::map<std::string, std::string>;

// A started program; killed with SIGKILL and reaped if the test has not waited for it.
class ChildProcess {
public:
    enum class Output { inherited, captured, capturedWithErrors, closed };
    struct Options {
        // captured: its standard output comes back through readLine (capturedWithErrors: its standard
        // error too); closed: descriptors 0 to 2 are closed when it starts.
        Output output = Output::inherited;
        // Its standard input is a pipe that writeLine feeds; otherwise it is inherited.
        bool input = false;
        Environment environment = {};
        // It runs as this user (and its group of the same number, with no others) when given.
        std::optional<uid_t> user = std::nullopt;
        // A listening socket it gets as descriptor 3, announced as the service manager announces one
        // (LISTEN_FDS=1 and LISTEN_PID).
        int listeningSocket = -1;
    };
    ChildProcess(const std::string& program, std::vector<std::string> arguments, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of its standard output, or none at its end or after the guard.
    std::optional<std::string> readLine(std::chrono::milliseconds guard);
    bool writeLine(const std::string& line);
    void signal(int number);
    // The wait status, or none if it is still running after the guard.
    std::optional<int> wait(std::chrono::milliseconds guard);
    bool running();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    std::string buffered_;
    std::optional<int> status_;
};

// "exit 0", "signal 9" or "still running".
std::string statusText(const std::optional<int>& status);

// The device's control channel: one request line, one reply.
class DeviceControl {
public:
    explicit DeviceControl(std::filesystem::path socket) : socket_(std::move(socket)) {}

    // The reply's body; throws std::runtime_error when the device cannot be reached or refuses.
    std::string request(const std::string& line) const;
    std::map<std::string, std::string> status() const;
    // Force-test off and both fans in automatic mode.
    bool fansAutomatic() const;
    bool fansManual() const;

    struct Write {
        std::uint64_t timeNanoseconds;
        std::string key;
        std::string bytes;
        friend bool operator==(const Write&, const Write&) = default;
    };
    // The writes the controller answered with success, oldest first.
    std::vector<Write> successfulWrites() const;

private:
    std::filesystem::path socket_;
};

// The helper's log: its events in order, as event name and flat metadata.
struct HelperLogEvent {
    std::string event;
    std::string level;
    std::map<std::string, std::string> metadata;
    int processIdentifier = 0;

    // "event key=value key=value", the metadata in key order.
    std::string text() const;
};
std::vector<HelperLogEvent> readHelperLog(const std::filesystem::path& file);

// An agent: this test program started again with --agent, connected to the helper as `user`, doing one
// request per line it is given and answering each with one line (see TestAgent.cpp for the lines).
class TestAgent {
public:
    TestAgent(uid_t user, const Environment& environment);

    // "acquired", "rejected <reason>" or "refused <transport error code>".
    std::string acquire(std::uint64_t leaseNanoseconds = productionLeaseNanoseconds);
    // The next sequence of the session it acquired last: "applied", "raised", "failed <reason>
    // <restoration>", "expired <restoration>", "rejected <reason>", ...
    std::string update(std::uint16_t demand);
    // "restored <restoration>", "released" or "rejected <reason>".
    std::string release();
    // "health <state> <adapter profile>", as raw values.
    std::string health();
    ChildProcess& process() { return process_; }

private:
    // The agent's answer, or "(no answer)" when it ended or stayed silent past the guard.
    std::string ask(const std::string& line);

    ChildProcess process_;
};

// A temporary root (0755, so an agent running as another user reaches the helper's socket) with the
// folders of the helper and the device, and the environment that points the programs at them.
class Sandbox {
public:
    // Who the test composition admits: the test program's agents (TestAgent), or the agent installed
    // where ORVELLA_BUNDLE_DIR says.
    enum class Agents { testProgram, installed };

    explicit Sandbox(Agents agents = Agents::testProgram);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const Environment& environment() const { return environment_; }
    std::filesystem::path helperLog() const { return root_ / "log" / "helper.log"; }

    // Starts the device program and sends it the control lines; throws std::runtime_error when it does not
    // come up. Started again, it replaces the one before (killed with SIGKILL, as a crash ends it).
    void startDevice(std::vector<std::string> setup = {});
    // Killed with SIGKILL, as a crash ends it; its sockets stay behind, unanswered.
    void stopDevice();
    // Stopped, then started with the same setup on the same sockets.
    void restartDevice();
    const DeviceControl& device() const { return *control_; }
    ChildProcess& deviceProcess() { return *device_; }

    // Starts the helper and waits until it listens (its log says "helper.server_active" once more);
    // throws std::runtime_error when it ends or stays silent instead. The test composition is told which
    // agents it admits.
    std::unique_ptr<ChildProcess> startHelper(std::vector<std::string> arguments = {},
                                              const std::string& program = ORVELLA_OSTREL_TEST_COMPOSITION,
                                              ChildProcess::Output output = ChildProcess::Output::inherited);
    std::unique_ptr<TestAgent> startAgent(uid_t user = consoleUser);

    std::vector<HelperLogEvent> events() const { return readHelperLog(helperLog()); }
    std::vector<HelperLogEvent> eventsOf(pid_t pid) const;
    // How many events of that name (and, when given, that outcome) the log holds.
    std::size_t count(const std::string& event,
                      const std::optional<std::string>& outcome = std::nullopt) const;

private:
    Agents agents_;
    std::filesystem::path root_;
    Environment environment_;
    std::vector<std::string> deviceSetup_;
    std::unique_ptr<ChildProcess> device_;
    std::optional<DeviceControl> control_;
};

// The demands the tests send, and the target each maps to on both fans (little-endian float bytes).
inline constexpr std::uint16_t firstDemand = 5000;
inline constexpr std::uint16_t secondDemand = 10000;
inline const std::string firstTarget = "00C05E45";  // 3564 rpm
inline const std::string secondTarget = "0088B445"; // 5777 rpm

} // namespace orvella::test
