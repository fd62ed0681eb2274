// The processes and readers of the end-to-end tests.
#include "EndToEndSupport.hpp"

#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella::test {

namespace {

using Clock = std::chrono::steady_clock;

void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
}

// The agent's side, in the forked child. Exits with a code naming the step that failed.
[[noreturn]] void runAgent(const AgentRun& run, int report) {
    if (run.user != ::geteuid() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(run.user) != 0 || ::setuid(run.user) != 0)) {
        ::_exit(2);
    }
    asio::io_context io;
    auto factory = std::make_shared<UnixSocketConnectionFactory>(io);
    const AgentHelperConnectionSource source{agentHelperServiceName(),
                                             "identifier \"tech.larkspan.orvella.helper\""};
    auto client = std::make_shared<AgentHelperXPCClient>(
        io.get_executor(), factory, AgentHelperXPCClientOptions{.connectionSource = source});
    const auto update = [&](const SessionID& session, std::uint64_t sequence,
                            std::uint16_t demand) -> asio::awaitable<bool> {
        const ControlUpdateRequest request{session, ControlSequence::validating(sequence),
                                           NormalizedDemand::validating(demand),
                                           ReasonDigest::validating(std::vector<std::uint8_t>(32, 7))};
        const auto result = co_await client->updateControl(request);
        co_return std::holds_alternative<UpdateControlResult::Applied>(result.value);
    };
    const auto agent = [&]() -> asio::awaitable<void> {
        try {
            if (run.script == AgentScript::health) {
                const auto health = co_await client->health();
                writeLine(report, "health " + std::to_string(rawValue(health.state)) + " " +
                                      std::to_string(rawValue(health.adapterProfile)));
                ::_exit(0);
            }
            const auto acquired = co_await client->acquireSession(
                {RequestID{UUID::random()}, ClientInstanceID{UUID::random()}, run.lease});
            if (run.script == AgentScript::acquireOnce) {
                const auto* rejected = std::get_if<SessionAcquisitionResult::Rejected>(&acquired.value);
                writeLine(report,
                          rejected ? "rejected " + std::string{rawValue(rejected->reason)} : "acquired");
                ::_exit(0);
            }
            const auto* grant = std::get_if<SessionAcquisitionResult::Acquired>(&acquired.value);
            if (!grant) {
                ::_exit(3);
            }
            const auto session = grant->grant.sessionID;
            if (!co_await update(session, 1, firstDemand)) {
                ::_exit(4);
            }
            if (run.script == AgentScript::hold) {
                writeLine(report, "held");
                co_return; // the open connection keeps the loop running until the test ends it
            }
            if (!co_await update(session, 2, secondDemand)) {
                ::_exit(5);
            }
            const auto released = co_await client->releaseSession({session});
            if (!std::holds_alternative<ReleaseSessionResult::Restored>(released.value)) {
                ::_exit(6);
            }
            writeLine(report, "released");
            ::_exit(0);
        } catch (const HelperControlClientError& error) {
            writeLine(report, "refused " + std::to_string(error.errorCase()));
            ::_exit(0);
        }
    };
    asio::co_spawn(io, agent(), asio::detached);
    io.run();
    ::_exit(8);
}

} // namespace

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

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> arguments,
                           Output outputMode) {
    const bool captureOutput = outputMode == Output::captured;
    int output[2] = {-1, -1};
    if (captureOutput && ::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork");
    }
    if (pid_ == 0) {
        if (captureOutput) {
            ::dup2(output[1], STDOUT_FILENO);
        }
        if (outputMode == Output::closed) {
            ::close(STDIN_FILENO);
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (captureOutput) {
        ::close(output[1]);
        output_ = output[0];
    }
}

ChildProcess::~ChildProcess() {
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds guard) {
    const auto end = Clock::now() + guard;
    for (;;) {
        if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd ready{output_, POLLIN, 0};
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

void ChildProcess::signal(int number) {
    if (!status_) {
        ::kill(pid_, number);
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds guard) {
    eventually([this] { return !running(); }, guard);
    return status_;
}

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

std::unique_ptr<ChildProcess> startAgent(const AgentRun& run) {
    // A tiny program of its own would need its own identity note; forking this one keeps its note.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    auto child = std::unique_ptr<ChildProcess>(new ChildProcess(output[0]));
    child->pid_ = ::fork();
    if (child->pid_ == 0) {
        ::close(output[0]);
        runAgent(run, output[1]);
    }
    ::close(output[1]);
    return child;
}

ChildProcess::ChildProcess(int output) : output_(output) {}

std::string DeviceControl::request(const std::string& line) const {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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
        if (newline != std::string::npos && reply.rfind("ok ", 0) == 0 &&
            reply.size() >= newline + 1 + std::stoul(reply.substr(3, newline - 3))) {
            break;
        }
        const auto got = ::read(descriptor, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        reply.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    const auto newline = reply.find('\n');
    if (reply.rfind("ok ", 0) != 0 || newline == std::string::npos) {
        throw std::runtime_error("the device refused \"" + line + "\": " + reply);
    }
    return reply.substr(newline + 1);
}

std::map<std::string, std::string> DeviceControl::status() const {
    std::map<std::string, std::string> values;
    std::istringstream lines{request("status")};
    for (std::string line; std::getline(lines, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

bool DeviceControl::fansAutomatic() const {
    const auto values = status();
    const auto automatic = [](const std::string& mode) { return mode == "0" || mode == "3"; };
    return values.at("Ftst") == "0" && automatic(values.at("F0Md")) && automatic(values.at("F1Md"));
}

bool DeviceControl::fansManual() const {
    const auto values = status();
    return values.at("Ftst") == "1" && values.at("F0Md") == "1" && values.at("F1Md") == "1";
}

std::vector<DeviceControl::Write> DeviceControl::successfulWrites() const {
    std::vector<Write> writes;
    std::istringstream lines{request("log")};
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream words{line};
        for (std::string word; words >> word;) {
            if (const auto equals = word.find('='); equals != std::string::npos) {
                fields[word.substr(0, equals)] = word.substr(equals + 1);
            }
        }
        if (fields["command"] == "write" && fields["result"] == "0x00") {
            writes.push_back({std::stoull(fields["time"]), fields["key"], fields["bytes"]});
        }
    }
    return writes;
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
                event.metadata[key] = value.is_string() ? value.get<std::string>() : value.dump();
            }
        }
        events.push_back(std::move(event));
    }
    return events;
}

std::size_t countEvents(const std::filesystem::path& file, const std::string& event,
                        const std::optional<std::string>& outcome) {
    std::size_t count = 0;
    for (const auto& entry : readHelperLog(file)) {
        const auto found = entry.metadata.find("outcome");
        if (entry.event == event &&
            (!outcome || (found != entry.metadata.end() && found->second == *outcome))) {
            ++count;
        }
    }
    return count;
}

} // namespace orvella::test
