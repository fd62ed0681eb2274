// The processes and readers of the end-to-end tests.
#include "EndToEndSupport.hpp"

#include <Support/TemporaryFolder.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared by the C library, not by any header included here; holds this process's "NAME=value"
// environment texts, ending with a null pointer.
extern char** environ;

namespace orvella::test {

namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with the variables set on top, as "NAME=value" texts.
std::vector<std::string> environmentWith(const Environment& variables) {
    // A variable named in both places is kept only once, with the given value: for example PATH
    // given as "/bin" drops the inherited PATH text and appends "PATH=/bin".
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // An entry without '=' is looked up whole, since find gives npos and substr then takes the
        // entire text.
        if (!variables.contains(text.substr(0, text.find('=')))) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The path of the running test binary, resolved through Linux's /proc link, so that an agent can
// be started as this very program.
std::string thisProgram() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

} // namespace

// The condition is checked before the deadline, so a zero guard still evaluates it once; after
// each 20 ms sleep it is checked again before the deadline, giving one last look after the guard
// has passed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds guard) {
    const auto end = Clock::now() + guard;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments, Options options) {
    // Everything the child needs is made before the fork: other threads may hold locks the child would
    // wait for.
    int output[2] = {-1, -1};
    // Both pipes are close-on-exec, so the child's exec drops the original ends; dup2 clears that
    // flag on the copies placed at descriptors 0 to 2.
    int input[2] = {-1, -1};
    // capturedWithErrors shares the stdout pipe for stderr, so both streams interleave in one
    // readLine stream.
    const bool captured = options.output == Output::captured || options.output == Output::capturedWithErrors;
    if ((captured && ::pipe2(output, O_CLOEXEC) != 0) || (options.input && ::pipe2(input, O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe");
    }
    // argv and envp point into program, arguments and variables, which live until the constructor
    // returns and are copied into the child's memory by fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    auto variables = environmentWith(options.environment);
    if (options.listeningSocket >= 0) {
        // Pushed last, so LISTEN_PID sits just before the terminating null pointer, where the
        // child finds it again below.
        variables.emplace_back("LISTEN_FDS=1");
        // Its digits are written by the child, which alone knows its pid.
        variables.emplace_back("LISTEN_PID=" + std::string(20, '\0'));
    }
    // envp is built only after variables is complete, since a later push could move the strings it
    // points into.
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        if (options.input) {
            ::dup2(input[0], STDIN_FILENO);
        }
        if (captured) {
            ::dup2(output[1], STDOUT_FILENO);
        }
        if (options.output == Output::capturedWithErrors) {
            ::dup2(output[1], STDERR_FILENO);
        }
        // Closing 0 to 2 after the dup2 calls means a closed child has no standard descriptors at
        // exec.
        if (options.output == Output::closed) {
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
        }
        if (options.listeningSocket >= 0) {
            // Plain system calls and stores only: the parent may have had other threads.
            // dup2 onto itself would keep the close-on-exec flag: a socket already at 3 loses it here.
            if (options.listeningSocket == 3 ? ::fcntl(3, F_SETFD, 0) != 0
                                             : ::dup2(options.listeningSocket, 3) != 3) {
                ::_exit(126);
            }
            // The 20 reserved NUL bytes take the pid's digits in place, and those left over end
            // the string: pid 4321 gives "LISTEN_PID=4321".
            char* digits = envp[envp.size() - 2] + std::strlen("LISTEN_PID=");
            char reversed[20];
            int count = 0;
            // Digits come out least significant first, so they are gathered reversed and copied
            // back in order.
            for (auto pid = ::getpid(); pid > 0; pid /= 10) {
                reversed[count++] = static_cast<char>('0' + pid % 10);
            }
            for (int i = 0; i < count; ++i) {
                digits[i] = reversed[count - 1 - i];
            }
        }
        // Groups and group id are dropped before the user id, because once setuid gives up root
        // the other two calls would be refused.
        if (options.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) {
            ::_exit(126);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its copy of the write end so that, once the child exits, read sees end of
    // file and readLine returns none.
    if (captured) {
        ::close(output[1]);
        output_ = output[0];
    }
    // Only the write end of the input pipe stays in the parent; writeLine feeds it.
    if (options.input) {
        ::close(input[0]);
        input_ = input[1];
    }
}

ChildProcess::~ChildProcess() {
    // Only a child not yet reaped is killed and waited for, so a test that already waited leaves
    // nothing to kill.
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    for (const int fd : {output_, input_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds guard) {
    const auto end = Clock::now() + guard;
    for (;;) {
        // Lines already buffered are returned before polling, even after the pipe has ended: with
        // "a\nb" buffered it returns "a" and keeps "b"; text after the last newline is never
        // returned.
        if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd ready{output_, POLLIN, 0};
        // A child without captured output, an expired guard, a timeout or a poll error all give
        // none.
        if (output_ < 0 || left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) != 1) {
            return std::nullopt;
        }
        char chunk[256];
        const auto got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0) {
            return std::nullopt;
        }
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

bool ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    // A short write counts as failure, as does a child started without an input pipe.
    return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::signal(int number) {
    // Once reaped, the pid may belong to another process, so no signal is sent after the status is
    // known.
    if (!status_) {
        ::kill(pid_, number);
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds guard) {
    eventually([this] { return !running(); }, guard);
    return status_;
}

// Reaps without blocking and caches the status, so later calls and wait never call waitpid on a
// reaped pid again.
bool ChildProcess::running() {
    if (status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

// Any status that is not a normal exit is reported as a signal.
std::string statusText(const std::optional<int>& status) {
    if (!status) {
        return "still running";
    }
    if (WIFEXITED(*status)) {
        return "exit " + std::to_string(WEXITSTATUS(*status));
    }
    return "signal " + std::to_string(WTERMSIG(*status));
}

// One connection per request: the line is sent, the reply read, then the socket closed.
std::string DeviceControl::request(const std::string& line) const {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket path longer than sun_path is cut short; the zeroed address keeps it terminated.
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        throw std::runtime_error("cannot reach the device's control channel");
    }
    const std::string text = line + "\n";
    [[maybe_unused]] const auto sent = ::write(descriptor, text.data(), text.size());
    std::string reply;
    char chunk[4096];
    // "ok <count>\n" and that many bytes.
    for (;;) {
        const auto newline = reply.find('\n');
        // Stops once the header and the counted body are both in: for "ok 5\nhello", newline is at
        // 4 and 10 bytes meet 4 + 1 + 5.
        if (newline != std::string::npos && reply.rfind("ok ", 0) == 0 &&
            reply.size() >= newline + 1 + std::stoul(reply.substr(3, newline - 3))) {
            break;
        }
        const auto got = ::read(descriptor, chunk, sizeof chunk);
        // A closed connection or a read error also ends the loop; whatever arrived is then judged
        // below.
        if (got <= 0) {
            break;
        }
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    const auto newline = reply.find('\n');
    // Anything not starting with "ok " is a refusal, and its text is carried in the exception.
    if (reply.rfind("ok ", 0) != 0 || newline == std::string::npos) {
        throw std::runtime_error("the device refused \"" + line + "\": " + reply);
    }
    return reply.substr(newline + 1);
}

std::map<std::string, std::string> DeviceControl::status() const {
    std::map<std::string, std::string> values;
    std::istringstream lines{request("status")};
    // Lines without '=' are skipped; a repeated key keeps its last value.
    for (std::string line; std::getline(lines, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

bool DeviceControl::fansAutomatic() const {
    const auto values = status();
    // Modes 0 and 3 both count as automatic; at() throws if the status lacks any of the three
    // keys.
    const auto automatic = [](const std::string& mode) { return mode == "0" || mode == "3"; };
    return values.at("Ftst") == "0" && automatic(values.at("F0Md")) && automatic(values.at("F1Md"));
}

bool DeviceControl::fansManual() const {
    const auto values = status();
    // Manual means all three keys read exactly "1".
    return values.at("Ftst") == "1" && values.at("F0Md") == "1" && values.at("F1Md") == "1";
}

std::vector<DeviceControl::Write> DeviceControl::successfulWrites() const {
    std::vector<Write> writes;
    std::istringstream lines{request("log")};
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream words{line};
        // Each log line is split on whitespace into key=value words; words without '=' are
        // ignored.
        for (std::string word; words >> word;) {
            if (const auto equals = word.find('='); equals != std::string::npos) {
                fields[word.substr(0, equals)] = word.substr(equals + 1);
            }
        }
        // Only writes the controller answered with result 0x00 are kept, in log order.
        if (fields["command"] == "write" && fields["result"] == "0x00") {
            writes.push_back({std::stoull(fields["time"]), fields["key"], fields["bytes"]});
        }
    }
    return writes;
}

std::string HelperLogEvent::text() const {
    std::string result = event;
    for (const auto& [key, value] : metadata) {
        result += " " + key + "=" + value;
    }
    return result;
}

std::vector<HelperLogEvent> readHelperLog(const std::filesystem::path& file) {
    std::vector<HelperLogEvent> events;
    std::ifstream input{file};
    for (std::string line; std::getline(input, line);) {
        // A line still being written is skipped; the next look sees it whole.
        const auto json = nlohmann::json::parse(line, nullptr, false);
        if (json.is_discarded()) {
            continue;
        }
        HelperLogEvent event{
            json.value("event", ""), json.value("level", ""), {}, json.value("processIdentifier", 0)};
        if (const auto metadata = json.find("metadata"); metadata != json.end() && metadata->is_object()) {
            for (const auto& [key, value] : metadata->items()) {
                // Non-string metadata keeps its JSON text: the number 3 becomes "3", true becomes
                // "true".
                event.metadata[key] = value.is_string() ? value.get<std::string>() : value.dump();
            }
        }
        events.push_back(std::move(event));
    }
    return events;
}

// The agent runs this very program, which carries the identity note the test composition admits. It
// starts as this process's user, so that it can be run from a folder only that user may enter, and
// takes on its own user itself.
TestAgent::TestAgent(uid_t user, const Environment& environment)
    : process_(thisProgram(), {"--agent", std::to_string(user)},
               {.output = ChildProcess::Output::captured, .input = true, .environment = environment}) {}

std::string TestAgent::ask(const std::string& line) {
    // An agent whose input pipe is gone gets the same "(no answer)" as one that stays silent past
    // reportGuard.
    if (!process_.writeLine(line)) {
        return "(no answer)";
    }
    return process_.readLine(reportGuard).value_or("(no answer)");
}

std::string TestAgent::acquire(std::uint64_t leaseNanoseconds) {
    return ask("acquire " + std::to_string(leaseNanoseconds));
}

std::string TestAgent::update(std::uint16_t demand) {
    return ask("update " + std::to_string(demand));
}

std::string TestAgent::release() {
    return ask("release");
}

std::string TestAgent::health() {
    return ask("health");
}

Sandbox::Sandbox(Agents agents) : agents_(agents) {
    // 0755 lets an agent running as another user pass through the root to the helper's socket.
    root_ = makeTemporaryFolder("orvella-e2e", 0755);
    environment_ = {{"ORVELLA_VIRTUAL_MAC_DIR", (root_ / "vm").string()},
                    {"ORVELLA_SYSTEM_STATE_DIR", (root_ / "state").string()},
                    {"ORVELLA_SYSTEM_LOG_DIR", (root_ / "log").string()},
                    {"ORVELLA_SYSTEM_RUNTIME_DIR", (root_ / "run").string()}};
    // The installation makes the state folder; the journal never does.
    if (::mkdir((root_ / "state").c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make the sandbox's state folder");
    }
    // The control socket's path is fixed from the start, so DeviceControl stays valid across
    // device restarts.
    control_.emplace(root_ / "vm" / "control.sock");
}

Sandbox::~Sandbox() {
    // The device is killed and reaped before its folder is removed.
    device_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void Sandbox::startDevice(std::vector<std::string> setup) {
    // Any earlier device is killed first, so the new one takes over the same sockets.
    stopDevice();
    device_ = std::make_unique<ChildProcess>(
        ORVELLA_VIRTUAL_MAC_PROGRAM, std::vector<std::string>{},
        ChildProcess::Options{.output = ChildProcess::Output::captured, .environment = environment_});
    const auto ready = device_->readLine(startGuard);
    // The device announces itself with a line starting "ready "; anything else, or silence past
    // startGuard, is a failed start.
    if (!ready || ready->rfind("ready ", 0) != 0) {
        // Its standard error, inherited, says why.
        throw std::runtime_error("the device did not start: " + statusText(device_->wait(0ms)));
    }
    // Kept so that restartDevice can replay the same lines; each request throws if the device
    // refuses one.
    deviceSetup_ = std::move(setup);
    for (const auto& line : deviceSetup_) {
        control_->request(line);
    }
}

void Sandbox::stopDevice() {
    // device_ is kept after the kill, so deviceProcess stays usable until the next start.
    if (device_) {
        device_->signal(SIGKILL);
        device_->wait(startGuard);
    }
}

void Sandbox::restartDevice() {
    startDevice(deviceSetup_);
}

std::unique_ptr<ChildProcess> Sandbox::startHelper(std::vector<std::string> arguments,
                                                   const std::string& program, ChildProcess::Output output) {
    // Counting first lets a log that already holds earlier helpers' events be reused: with one
    // server_active logged, this start waits for the second.
    const auto before = count("helper.server_active");
    // --test-agents goes first, and only to the test composition when the test program's agents
    // are to be admitted.
    if (program == ORVELLA_OSTREL_TEST_COMPOSITION && agents_ == Agents::testProgram) {
        arguments.insert(arguments.begin(), "--test-agents");
    }
    auto helper = std::make_unique<ChildProcess>(
        program, std::move(arguments), ChildProcess::Options{.output = output, .environment = environment_});
    eventually([&] { return count("helper.server_active") > before || !helper->running(); }, startGuard);
    // A helper that exited, or that is still running but never logged server_active within the
    // guard, is a failed start.
    if (!helper->running() || count("helper.server_active") == before) {
        // Its standard error, inherited, says why; the log's last event says where it stopped.
        const auto logged = events();
        throw std::runtime_error("the helper did not start: " + statusText(helper->wait(0ms)) +
                                 (logged.empty() ? "" : ", last logged: " + logged.back().text()));
    }
    return helper;
}

std::unique_ptr<TestAgent> Sandbox::startAgent(uid_t user) {
    return std::make_unique<TestAgent>(user, environment_);
}

// Selects the events logged by one helper process, so the events of earlier runs in the same log
// are left out.
std::vector<HelperLogEvent> Sandbox::eventsOf(pid_t pid) const {
    std::vector<HelperLogEvent> found;
    for (auto& event : events()) {
        if (event.processIdentifier == pid) {
            found.push_back(std::move(event));
        }
    }
    return found;
}

std::size_t Sandbox::count(const std::string& event, const std::optional<std::string>& outcome) const {
    std::size_t found = 0;
    for (const auto& entry : events()) {
        const auto value = entry.metadata.find("outcome");
        // Without an outcome only the name must match; with one, the entry's "outcome" metadata
        // must be present and equal.
        if (entry.event == event &&
            (!outcome || (value != entry.metadata.end() && value->second == *outcome))) {
            ++found;
        }
    }
    return found;
}

} // namespace orvella::test
