// The device program on its sockets: a root and a non-root peer, the control channel, power events.
#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/SeccompFilter.hpp>
#include <Support/SocketBytes.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/SMCKeyTable.hpp>
#include <VirtualMac/Testing/VirtualMacProcess.hpp>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella::virtualmac {
namespace {

namespace fs = std::filesystem;
using smc::fourCharCode;
using smc::SMCCallStructure;

// Waits for a descriptor to become readable; false after a generous guard (a hang, not a timing).
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 20'000) == 1;
}

bool readAll(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (!readable(fd)) {
            return false;
        }
        const auto got = ::read(fd, data, size);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// True when the peer closed the connection without sending anything.
bool closedByPeer(int fd) {
    std::uint8_t byte = 0;
    return readable(fd) && ::read(fd, &byte, 1) <= 0;
}

class Connection {
public:
    explicit Connection(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Connection() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    struct Reply {
        std::int32_t returnCode = 0;
        std::vector<std::uint8_t> output;
        SMCCallStructure call() const {
            std::array<std::uint8_t, 80> bytes{};
            std::copy_n(output.begin(), std::min<std::size_t>(output.size(), 80), bytes.begin());
            return SMCCallStructure::decode(bytes);
        }
    };
    // One call of the structure; none when the connection broke.
    std::optional<Reply> exchange(const SMCCallStructure& call) {
        const auto header = smc::ExchangeRequestHeader{2, 80}.encoded();
        const auto input = call.encoded();
        if (!test::sendAll(fd_, header.data(), header.size()) ||
            !test::sendAll(fd_, input.data(), input.size())) {
            return std::nullopt;
        }
        smc::ExchangeHeaderBytes replyHeader{};
        if (!readAll(fd_, replyHeader.data(), replyHeader.size())) {
            return std::nullopt;
        }
        const auto decoded = smc::ExchangeReplyHeader::decode(replyHeader);
        Reply reply{decoded.returnCode, std::vector<std::uint8_t>(decoded.outputSize)};
        if (!readAll(fd_, reply.output.data(), reply.output.size())) {
            return std::nullopt;
        }
        return reply;
    }
    std::optional<std::uint8_t> writeByte(const char* key, std::uint8_t value) {
        SMCCallStructure call{.key = fourCharCode(key), .dataSize = 1, .command = smc::writeCommand};
        call.data[0] = value;
        const auto reply = exchange(call);
        return reply ? std::optional{reply->call().result} : std::nullopt;
    }
    std::optional<std::uint8_t> readByte(const char* key) {
        const auto reply = exchange({.key = fourCharCode(key), .dataSize = 1, .command = smc::readCommand});
        return reply && reply->call().result == 0 ? std::optional{reply->call().data[0]} : std::nullopt;
    }

    // One request line; the reply's body, or "error <message>", or none when the connection broke.
    std::optional<std::string> request(const std::string& line) {
        const std::string text = line + "\n";
        if (!test::sendAll(fd_, text.data(), text.size())) {
            return std::nullopt;
        }
        return replyLine();
    }
    std::optional<std::string> replyLine() {
        std::string head;
        for (std::uint8_t byte = 0; byte != '\n';) {
            if (!readAll(fd_, &byte, 1)) {
                return std::nullopt;
            }
            head.push_back(static_cast<char>(byte));
        }
        if (!head.starts_with("ok ")) {
            return head.substr(0, head.size() - 1);
        }
        std::string body(std::stoul(head.substr(3)), '\0');
        if (!readAll(fd_, reinterpret_cast<std::uint8_t*>(body.data()), body.size())) {
            return std::nullopt;
        }
        return body;
    }

private:
    int fd_;
};

// Reads a pipe until its writers are gone (or it stays silent past a generous guard).
std::string readToEnd(int fd) {
    std::string text;
    char chunk[4096];
    while (readable(fd)) {
        const auto got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// Installs a seccomp filter on this process, and the program it runs next, under which every listen()
// fails as if the address were taken; false when no filter can be installed here.
bool refuseListening() {
    sock_filter program[] = {
        BPF_STMT(test::filterLoad, static_cast<std::uint32_t>(offsetof(seccomp_data, arch))),
        BPF_JUMP(test::filterEqual, test::filterArchitecture, 1, 0),
        BPF_STMT(test::filterAnswer, SECCOMP_RET_ALLOW),
        BPF_STMT(test::filterLoad, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))),
        BPF_JUMP(test::filterEqual, SYS_listen, 0, 1),
        BPF_STMT(test::filterAnswer, SECCOMP_RET_ERRNO | EADDRINUSE),
        BPF_STMT(test::filterAnswer, SECCOMP_RET_ALLOW),
    };
    return test::installSeccompFilter(program);
}

// The exit status of a run whose child could not prepare itself before the program.
constexpr int notPrepared = 125;

// The program run to its end with these arguments: its exit status and what it printed on standard
// output and standard error.
struct ProgramRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
};
ProgramRun runProgram(std::vector<std::string> arguments, bool (*prepare)() = nullptr) {
    arguments.insert(arguments.begin(), ORVELLA_VIRTUAL_MAC_PROGRAM);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    int errors[2];
    if (::pipe(output) != 0) {
        return {};
    }
    if (::pipe(errors) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return {};
    }
    const auto child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        for (const int fd : {output[0], output[1], errors[0], errors[1]}) {
            ::close(fd);
        }
        if (prepare != nullptr && !prepare()) {
            ::_exit(notPrepared);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    ::close(errors[1]);
    ProgramRun run;
    // What these runs print fits in a pipe: reading one after the other cannot stall the program.
    run.output = readToEnd(output[0]);
    run.errors = readToEnd(errors[0]);
    ::close(output[0]);
    ::close(errors[0]);
    // A child that hangs is killed after a guard, and fails the test.
    const int status = orvella::test::waitForChild(child).value_or(-1);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The program run as `orvella-virtual-mac control ...`.
ProgramRun runControl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "control");
    return runProgram(std::move(arguments));
}

class VirtualMacProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        process_.emplace(ORVELLA_VIRTUAL_MAC_PROGRAM, directory_,
                         std::vector<std::string>{"--script", "0 load 0.2"});
        ASSERT_TRUE(process_->firstLine()) << "the device did not start";
        EXPECT_EQ(*process_->firstLine(), "ready " + directory_.string());
    }
    void TearDown() override {
        if (process_) {
            const auto status = process_->stop();
            EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
            EXPECT_FALSE(fs::exists(directory_ / "smc.sock"));
        }
    }

    fs::path socket(const char* name) const { return directory_ / name; }

    // A peer dropped to another user must reach the sockets inside.
    test::TemporaryFolder folder_{0755};
    fs::path directory_ = folder_.path() / "virtual-mac";
    std::optional<test::VirtualMacProcess> process_;
};

TEST_F(VirtualMacProgramTest, ServesRootAndOtherPeersAndLogsThemAll) {
    const bool root = ::geteuid() == 0;
    EXPECT_EQ(fs::status(directory_).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec);
    EXPECT_EQ(fs::status(socket("control.sock")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    Connection smc{socket("smc.sock")};
    ASSERT_TRUE(smc.connected());
    const auto information =
        smc.exchange({.key = fourCharCode("F0Tg"), .command = smc::keyInformationCommand});
    ASSERT_TRUE(information.has_value());
    EXPECT_EQ(information->returnCode, 0);
    ASSERT_EQ(information->output.size(), 80u);
    EXPECT_EQ(information->call().dataType, fourCharCode("flt "));
    EXPECT_EQ(information->call().attributes, 0xD4);
    EXPECT_EQ(smc.readByte("FNum"), 2);
    EXPECT_EQ(smc.writeByte("Ftst", 1), root ? 0x00 : 0x86);

    if (root) {
        // Another user reads, but its write is refused and the control channel closes on it unanswered.
        fs::permissions(socket("control.sock"), fs::perms::all & ~fs::perms::owner_exec &
                                                    ~fs::perms::group_exec & ~fs::perms::others_exec);
        const auto child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            Connection peer{socket("smc.sock")};
            if (peer.readByte("Ftst") != 1) {
                ::_exit(3);
            }
            if (peer.writeByte("Ftst", 0) != 0x86) {
                ::_exit(4);
            }
            // The socket's rights keep it out; opened up, the device itself still refuses it unanswered.
            Connection control{socket("control.sock")};
            if (!control.connected() || control.request("status").has_value()) {
                ::_exit(5);
            }
            Connection facts{socket("facts.sock")};
            const auto answer = facts.request("facts");
            ::_exit(answer && answer->starts_with("hw.model=Mac16,5\n") ? 0 : 6);
        }
        // A child that hangs is killed after a guard, and fails the test.
        const int status = orvella::test::waitForChild(child).value_or(-1);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(smc.readByte("Ftst"), 1);
    }

    Connection control{socket("control.sock")};
    ASSERT_TRUE(control.connected());
    const auto log = control.request("log");
    ASSERT_TRUE(log.has_value());
    const std::string uid = "uid=" + std::to_string(::geteuid());
    EXPECT_NE(log->find(uid + " key=F0Tg command=info size=0 bytes= result=0x00\n"), std::string::npos)
        << *log;
    EXPECT_NE(log->find(uid + " key=FNum command=read size=1 bytes=02 result=0x00\n"), std::string::npos);
    EXPECT_NE(log->find(uid + " key=Ftst command=write size=1 bytes=01 result=" + (root ? "0x00" : "0x86")),
              std::string::npos);
    if (root) {
        EXPECT_NE(log->find("uid=65534 key=Ftst command=write size=1 bytes=00 result=0x86\n"),
                  std::string::npos);
    }
    EXPECT_EQ(control.request("reboot"), "error unknown request \"reboot\"; see BEHAVIOUR.md");
}

TEST_F(VirtualMacProgramTest, ControlSubcommandAsksTheRunningDevice) {
    const auto folder = directory_.string();
    const auto pinned = runControl({"--directory", folder, "temperature", "61.5"});
    EXPECT_EQ(pinned.exitStatus, 0);
    EXPECT_EQ(pinned.output, "");
    const auto status = runControl({"--directory", folder, "status"});
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_NE(status.output.find("\ntemperature=61.5\n"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("\nF0Md=0\n"), std::string::npos) << status.output;

    // Refused, unreachable, malformed: a failure status and nothing on standard output.
    const auto missing = (folder_.path() / "nowhere").string();
    const std::vector<std::vector<std::string>> failures = {
        {"--directory", folder, "reboot"},
        {"--directory", folder, "status\nlog"},
        {"--directory", missing, "status"},
    };
    for (const auto& arguments : failures) {
        const auto run = runControl(arguments);
        EXPECT_EQ(run.exitStatus, 1) << arguments.back();
        EXPECT_EQ(run.output, "") << arguments.back();
    }
    EXPECT_EQ(runControl({"--directory", "relative", "status"}).exitStatus, 2);
    EXPECT_EQ(runControl({"--directory", folder}).exitStatus, 2);
}

TEST_F(VirtualMacProgramTest, StateOutlivesTheConnectionThatSetIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root writes the controller";
    }
    {
        Connection helper{socket("smc.sock")};
        ASSERT_EQ(helper.writeByte("Ftst", 1), 0x00);
    } // the helper goes away, as in a crash
    Connection restarted{socket("smc.sock")};
    EXPECT_EQ(restarted.readByte("Ftst"), 1);
    EXPECT_EQ(restarted.writeByte("Ftst", 0), 0x00);
    EXPECT_EQ(restarted.readByte("Ftst"), 0);
}

TEST_F(VirtualMacProgramTest, TransportFaultsReachTheSocket) {
    Connection control{socket("control.sock")};
    ASSERT_EQ(control.request("fault transport short times 1"), "");
    ASSERT_EQ(control.request("fault transport return-code 0xE00002BC times 1"), "");
    ASSERT_EQ(control.request("fault transport drop times 1"), "");
    const SMCCallStructure read{.key = fourCharCode("FNum"), .dataSize = 1, .command = smc::readCommand};

    Connection first{socket("smc.sock")};
    const auto shortened = first.exchange(read);
    ASSERT_TRUE(shortened.has_value());
    EXPECT_EQ(shortened->output.size(), 79u);
    const auto failed = first.exchange(read);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->returnCode, static_cast<std::int32_t>(0xE00002BCu));
    EXPECT_TRUE(failed->output.empty());
    const auto header = smc::ExchangeRequestHeader{2, 80}.encoded();
    const auto input = read.encoded();
    ASSERT_TRUE(test::sendAll(first.fd(), header.data(), header.size()) &&
                test::sendAll(first.fd(), input.data(), input.size()));
    EXPECT_TRUE(closedByPeer(first.fd()));

    Connection second{socket("smc.sock")};
    EXPECT_EQ(second.readByte("FNum"), 2);
    // A size no caller means ends the connection.
    const auto huge = smc::ExchangeRequestHeader{2, 1u << 20}.encoded();
    ASSERT_TRUE(test::sendAll(second.fd(), huge.data(), huge.size()));
    EXPECT_TRUE(closedByPeer(second.fd()));
}

TEST_F(VirtualMacProgramTest, PowerEventsReachEverySubscriber) {
    Connection facts{socket("facts.sock")};
    EXPECT_EQ(facts.request("thermal-pressure"), "nominal\n");
    Connection first{socket("facts.sock")};
    Connection second{socket("facts.sock")};
    ASSERT_EQ(first.request("subscribe power"), "");
    ASSERT_EQ(second.request("subscribe power"), "");

    Connection control{socket("control.sock")};
    ASSERT_EQ(control.request("sleep"), "");
    ASSERT_EQ(control.request("wake"), "");
    for (Connection* subscriber : {&first, &second}) {
        std::string events;
        while (events.size() < std::string{"will-sleep 1\nhas-powered-on 2\n"}.size()) {
            std::uint8_t byte = 0;
            ASSERT_TRUE(readAll(subscriber->fd(), &byte, 1));
            events.push_back(static_cast<char>(byte));
        }
        EXPECT_EQ(events, "will-sleep 1\nhas-powered-on 2\n");
    }
    // A request line over the limit ends the connection.
    ASSERT_TRUE(test::sendAll(facts.fd(), std::string(5000, 'x').data(), 5000));
    EXPECT_TRUE(closedByPeer(facts.fd()));
}

// A folder whose socket paths an address cannot hold: serving and asking both fail with the longest path
// and the limit, before the folder, its parents or any socket is made. At 96 bytes the control socket's
// path is the only one past the limit.
TEST(VirtualMacProgramStartTest, ASocketPathTooLongIsNamedWithTheLimitAndLeavesNothing) {
    test::TemporaryFolder folder;
    const auto longFolder = folder.path() / std::string(100, 'd');
    const auto parent = folder.path() / "parent";
    const auto folderOf96 = parent / std::string(96 - parent.native().size() - 1, 'd');
    ASSERT_EQ(folderOf96.native().size(), 96u);
    struct Case {
        std::vector<std::string> arguments;
        fs::path socket;
    };
    const std::vector<Case> cases{
        {{"--directory", longFolder.string()}, longFolder / "control.sock"},
        {{"--directory", folderOf96.string()}, folderOf96 / "control.sock"},
        {{"control", "--directory", longFolder.string(), "status"}, longFolder / "control.sock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.socket);
        const auto run = runProgram(c.arguments);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "");
        const auto size = std::to_string(c.socket.native().size());
        EXPECT_NE(
            run.errors.find("socket path too long (" + size + " bytes, at most 107): " + c.socket.native()),
            std::string::npos)
            << run.errors;
        EXPECT_TRUE(fs::is_empty(folder.path()));
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder.path(), ignored)) {
            fs::remove_all(entry.path(), ignored);
        }
    }
}

// A socket that cannot be bound leaves none of those bound before it for nobody to serve.
TEST(VirtualMacProgramStartTest, ASocketThatCannotBeBoundLeavesNoOtherSocket) {
    test::TemporaryFolder folder;
    const auto directory = folder.path() / "virtual-mac";
    fs::create_directories(directory / "control.sock");
    const auto run = runProgram({"--directory", directory.string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("cannot serve " + (directory / "control.sock").string()), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(fs::symlink_status(directory / "smc.sock")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(directory / "facts.sock")));
    EXPECT_TRUE(fs::is_directory(directory / "control.sock"));
}

// Nor does a socket bound but not listened on: its file would be left with nobody behind it.
TEST(VirtualMacProgramStartTest, ASocketThatCannotListenIsNotLeftBehind) {
    test::TemporaryFolder folder;
    const auto directory = folder.path() / "virtual-mac";
    const auto run = runProgram({"--directory", directory.string()}, refuseListening);
    if (run.exitStatus == notPrepared) {
        GTEST_SKIP() << "no seccomp filter can be installed here to refuse listen()";
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.errors.find("cannot serve " + (directory / "smc.sock").string()), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(fs::symlink_status(directory / "smc.sock")));
}

} // namespace
} // namespace orvella::virtualmac
