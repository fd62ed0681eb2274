// The app's client against a process of its user that kept a copy of the agent's listening socket, as one
// the agent's socket was handed to may: with the agent stopped, it accepts the app's connection and answers
// in the agent's place. The agent and that process are real, forked from this test program.
#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/SocketBytes.hpp>
#include <Support/TemporaryFolder.hpp>
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orvella::impostor_testing {
namespace {

using namespace std::chrono_literals;

// What this test program's own identity note says: a forked copy of it passes as the agent.
const std::string ownRequirement = R"(identifier "tech.larkspan.orvella.app-agent-ipc-tests")";
constexpr int guardMilliseconds = 20'000;
constexpr std::uint64_t impostorRevision = 666;

// Whether fd has something to read (or has ended) within a guard against a hang.
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, guardMilliseconds) == 1;
}

// Reads one request from a raw connection and answers it as the agent would, to its own identifier.
bool answerAsTheAgent(int fd) {
    std::array<std::uint8_t, IpcMessageHeader::size> incoming{};
    if (!readable(fd) || !test::readAll(fd, incoming)) {
        return false;
    }
    const auto call = IpcMessageHeader::decode(incoming);
    if (!call || call->kind != IpcMessageKind::call) {
        return false;
    }
    IpcBytes request(call->bodyLength);
    if (!test::readAll(fd, request)) {
        return false;
    }
    const auto envelope = WireCodec{}.decodeRequest(request);
    const auto reply = WireCodec{}.encodeResponse(
        {ProtocolVersion::current, envelope.requestID,
         AgentResponse::health(AgentHealth{ProtocolVersion::current, "healthy", impostorRevision})});
    const auto header =
        IpcMessageHeader{static_cast<std::uint32_t>(reply.size()), call->callID, IpcMessageKind::reply}
            .encoded();
    // In one write: the app may hang up as soon as it has read the header.
    IpcBytes message(header.begin(), header.end());
    message.insert(message.end(), reply.begin(), reply.end());
    return test::sendAll(fd, message);
}

// The exit status of a child within the guard, or -signal; none when it is still running.
std::optional<int> exitStatusWithin(pid_t pid, std::chrono::milliseconds guard) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool stoppedWithin(pid_t pid, std::chrono::milliseconds guard) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WUNTRACED | WNOHANG) == pid) {
            return WIFSTOPPED(status);
        }
        std::this_thread::sleep_for(1ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The agent forked from this program listens on the service's socket and forks the impostor, which keeps
// a copy of it. The two form a process group, ended on every path of the test.
class ForkedAgent {
public:
    explicit ForkedAgent(const std::filesystem::path& socketPath) {
        if (::pipe2(listening_, O_CLOEXEC) != 0 || ::pipe2(go_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::_exit(runAgent(socketPath));
        }
        ::close(std::exchange(listening_[1], -1));
        ::close(std::exchange(go_[0], -1));
    }
    ~ForkedAgent() {
        if (pid_ > 0 && !reaped_) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL); // also before it made its group
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {listening_[0], listening_[1], go_[0], go_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ForkedAgent(const ForkedAgent&) = delete;
    ForkedAgent& operator=(const ForkedAgent&) = delete;

    pid_t pid() const { return pid_; }
    bool listening() const {
        char byte = 0;
        return readable(listening_[0]) && ::read(listening_[0], &byte, 1) == 1;
    }
    // The impostor accepts from now on.
    void letTheImpostorAccept() const {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(go_[1], &byte, 1);
    }
    // 0 when the impostor read the request, answered it and saw the app hang up.
    std::optional<int> finish() {
        ::kill(pid_, SIGCONT);
        auto status = exitStatusWithin(pid_, std::chrono::milliseconds(3 * guardMilliseconds));
        reaped_ = status.has_value();
        return status;
    }

private:
    int runAgent(const std::filesystem::path& socketPath) {
        ::setpgid(0, 0);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (socket < 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket, 4) != 0) {
            return 2;
        }
        const pid_t impostor = ::fork();
        if (impostor == 0) {
            char byte = 0;
            if (!readable(go_[0]) || ::read(go_[0], &byte, 1) != 1) {
                ::_exit(3);
            }
            const int connection = readable(socket) ? ::accept(socket, nullptr, nullptr) : -1;
            if (connection < 0 || !answerAsTheAgent(connection)) {
                ::_exit(4);
            }
            ::_exit(readable(connection) && ::read(connection, &byte, 1) <= 0 ? 0 : 5);
        }
        const char byte = 1;
        if (impostor < 0 || ::write(listening_[1], &byte, 1) != 1) {
            return 6;
        }
        int status = 0;
        if (::waitpid(impostor, &status, 0) != impostor || !WIFEXITED(status)) {
            return 7;
        }
        return WEXITSTATUS(status);
    }

    int listening_[2]{-1, -1};
    int go_[2]{-1, -1};
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// Runs the io_context on a thread, joined on every path.
class IoThread {
public:
    IoThread() : work_(context.get_executor()), thread_([this] { context.run(); }) {}
    ~IoThread() {
        work_.reset();
        context.stop();
        thread_.join();
    }

    asio::io_context context;

private:
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
};

asio::awaitable<std::optional<AgentHealth>> health(std::shared_ptr<AgentXPCClient> client) {
    co_return co_await client->health();
}

TEST(AgentXPCClientImpostorTest, AnAnswerFromAnotherHolderOfTheAgentsSocketEndsTheConnection) {
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    environment.set("ORVELLA_RUNTIME_DIR", folder.path().string());
    const auto service = *IpcServiceName::make("test.agent", IpcServiceScope::user);
    std::filesystem::create_directories(service.socketDirectory());
    ::chmod(service.socketDirectory().c_str(), 0700);

    // Forked before any thread runs here, so that the children inherit none.
    ForkedAgent agent{service.socketPath()};
    ASSERT_TRUE(agent.listening());
    // The agent of record stops, as a process of its user can make it.
    ASSERT_EQ(::kill(agent.pid(), SIGSTOP), 0);
    ASSERT_TRUE(stoppedWithin(agent.pid(), std::chrono::milliseconds(guardMilliseconds)));
    agent.letTheImpostorAccept();

    std::mutex faultsMutex;
    std::vector<std::string> faults;
    {
        IoThread io;
        UnixSocketConnectionFactory factory{io.context};
        factory.setFaultSink([&](const IpcFault& fault) {
            std::lock_guard lock{faultsMutex};
            faults.emplace_back(rawValue(fault.kind));
        });
        auto client = AgentXPCClient::make(
            io.context.get_executor(), factory, WireCodec{},
            AgentXPCClientSettings{.service = service, .peerRequirement = ownRequirement});
        auto answer = asio::co_spawn(io.context, health(client), asio::use_future);
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(guardMilliseconds)), std::future_status::ready);
        try {
            const auto taken = answer.get();
            ADD_FAILURE() << "the impostor's answer was taken: revision " << taken->latestRevision;
        } catch (const AgentXPCError& error) {
            EXPECT_EQ(error, AgentXPCError::remoteFailure("The connection was invalidated"));
        }
        // Closes the connection, if the answer was taken, so that the impostor sees the app hang up.
        client.reset();
    }
    EXPECT_EQ(faults, std::vector<std::string>{"foreign_sender"});
    // The impostor did accept the connection and read the request: what the app trusts is the answer.
    EXPECT_EQ(agent.finish(), 0);
}

} // namespace
} // namespace orvella::impostor_testing
