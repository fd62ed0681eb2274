// Real processes for the end-to-end tests: the virtual device, the helper, and forked agents; and what
// the tests read of them (the device's status and command log, the helper's log).
#pragma once

#include <FanControlContracts/LeaseDuration.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella::test {

// Waits until the condition holds, looking every 20 ms; false once the guard has passed. The guards are
// generous: they catch a hang, never a timing.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds guard);

struct AgentRun;
class ChildProcess;
std::unique_ptr<ChildProcess> startAgent(const AgentRun& run);

// A started program; killed with SIGKILL and reaped if the test has not waited for it.
class ChildProcess {
public:
    enum class Output { inherited, captured, closed };
    // Started with this process's environment; its standard output comes back through a pipe when
    // captured; closed starts it with descriptors 0 to 2 closed.
    ChildProcess(const std::string& program, std::vector<std::string> arguments,
                 Output output = Output::inherited);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line of its standard output, or none at its end or after the guard.
    std::optional<std::string> readLine(std::chrono::milliseconds guard);
    void signal(int number);
    // The wait status, or none if it is still running after the guard.
    std::optional<int> wait(std::chrono::milliseconds guard);
    bool running();

private:
    friend std::unique_ptr<ChildProcess> startAgent(const AgentRun& run);
    // A forked child reporting through this pipe end; startAgent sets the process.
    explicit ChildProcess(int output);

    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
    std::optional<int> status_;
};

// The device's control channel: one request line, one reply.
class DeviceControl {
public:
    explicit DeviceControl(std::filesystem::path socket) : socket_(std::move(socket)) {}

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
};
std::vector<HelperLogEvent> readHelperLog(const std::filesystem::path& file);
// How many events of that name (and, when given, that outcome) the log holds.
std::size_t countEvents(const std::filesystem::path& file, const std::string& event,
                        const std::optional<std::string>& outcome = std::nullopt);

// What a forked agent does after it connected as the given user.
enum class AgentScript {
    // Acquires, sends two updates, releases, and exits 0.
    session,
    // Acquires and sends one update, reports "held", then keeps the connection open and sends nothing.
    hold,
    // Asks for health and reports "health <state> <profile>", then exits 0.
    health,
    // Tries to acquire; reports "acquired", "rejected <reason>", or "refused <error>" when the connection
    // is refused.
    acquireOnce,
};

// A forked agent of this test program, reporting through its standard output; runs as `user`.
struct AgentRun {
    AgentScript script;
    uid_t user;
    LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
};
std::unique_ptr<ChildProcess> startAgent(const AgentRun& run);

// The demands the session script sends, and the target (rpm) each maps to on both fans.
inline constexpr std::uint16_t firstDemand = 5000;
inline constexpr std::uint16_t secondDemand = 10000;

} // namespace orvella::test
