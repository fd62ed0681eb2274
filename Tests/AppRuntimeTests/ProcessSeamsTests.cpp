// The app's seams with the rest of the session: one app per user through a real local socket, and the
// termination signals that quit it.
#include "AppTestSupport.hpp"

#include <AppRuntime/AppInstanceChannel.hpp>
#include <AppRuntime/TerminationSignals.hpp>
#include <QtNetwork/QLocalSocket>
#include <Support/BoundedWait.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

// A plain stream socket connected to path, or -1; a connect that the listener's full queue holds up gives
// up after a while.
int connectRaw(const fs::path& path) {
    // The descriptor is made close-on-exec.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The 5-second send timeout is what bounds a blocking connect that waits on a full listen
    // queue.
    const timeval patience{5, 0};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path longer than sun_path is cut short silently by snprintf.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // The descriptor is tested first, so setsockopt never runs on -1. Any failure closes a
    // descriptor that was opened and returns -1.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// The other end closed the connection.
bool hungUp(int fd) {
    // A zero timeout makes this a snapshot, not a wait.
    pollfd entry{fd, POLLIN, 0};
    char byte = 0;
    // The fd counts as hung up only when it is readable and a peek reads 0 bytes or fails. Unread
    // data gives a positive count, so it does not count. MSG_PEEK leaves any data in place for
    // later reads.
    return ::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// Counts this process's open descriptors by listing /proc/self/fd, which makes the count
// Linux-only.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// This process's limit of descriptors, lowered for one test and put back afterwards.
class DescriptorLimit {
public:
    // The soft limit only ever goes down: it becomes the smaller of the asked value and the
    // current one. The hard limit is left as it is, and errors from getrlimit and setrlimit are
    // ignored.
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_cur);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // The saved limit is restored when the object leaves scope, even if an ASSERT ends the test
    // early.
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    // Copying is forbidden, so the saved limit is put back exactly once.
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

class AppInstanceChannelTest : public ::testing::Test {
protected:
    // The socket sits in an "orvella" folder that the claim itself creates, as the 0700 check
    // below relies on.
    fs::path socket() const { return root_.path() / "orvella" / "tech.larkspan.orvella.sock"; }

    test::TemporaryFolder root_;
};

// The first claim listens. Each later claim connects, asks, and reports anotherInstanceAsked, and
// the listener's reopenRequested count goes up by one per later claim.
TEST_F(AppInstanceChannelTest, ASecondLaunchAsksTheFirstToReopen) {
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);
    // Mode 0700 means only the owning user can reach the socket in this folder.
    EXPECT_EQ(test::permissionsOf(socket().parent_path()), 0700u);

    AppInstanceChannel second(socket());
    EXPECT_EQ(second.claim(), AppInstanceChannel::Claim::anotherInstanceAsked);
    ASSERT_TRUE(test::processEventsUntil([&] { return reopened == 1; }));
    AppInstanceChannel third(socket());
    EXPECT_EQ(third.claim(), AppInstanceChannel::Claim::anotherInstanceAsked);
    ASSERT_TRUE(test::processEventsUntil([&] { return reopened == 2; }));
}

TEST_F(AppInstanceChannelTest, AnythingButTheRequestIsIgnored) {
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);
    // The three messages are a wrong line with its newline, 4096 bytes with no newline, and a
    // prefix of a line. None may signal.
    for (const QByteArray& message : {QByteArray("reopen now\n"), QByteArray(4096, 'x'), QByteArray("re")}) {
        QLocalSocket peer;
        peer.connectToServer(QString::fromStdString(socket().string()));
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(message);
        ASSERT_TRUE(peer.waitForBytesWritten(2000));
        peer.disconnectFromServer();
    }
    // A real request after them is heard, and only it.
    AppInstanceChannel(socket()).claim();
    ASSERT_TRUE(test::processEventsUntil([&] { return reopened >= 1; }));
    // The test lets any late events run before checking for exactly one, so a signal caused by the
    // earlier junk would show up here.
    test::settle();
    EXPECT_EQ(reopened, 1);
}

// The socket file was bound but never listened on, so a connect to it is refused. The claim must
// replace the file and listen rather than report another instance.
TEST_F(AppInstanceChannelTest, ASocketLeftByAnAppThatEndedIsTakenOver) {
    fs::create_directories(socket().parent_path());
    ::chmod(socket().parent_path().c_str(), 0700);
    // Bound and closed without removing its file, as after a crash.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket().c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_TRUE(fs::exists(socket()));

    AppInstanceChannel channel(socket());
    EXPECT_EQ(channel.claim(), AppInstanceChannel::Claim::listening);
}

// A world-writable folder makes the claim give up, and it must not leave a socket file behind.
TEST_F(AppInstanceChannelTest, AFolderOthersCanEnterIsNotUsed) {
    fs::create_directories(socket().parent_path());
    ::chmod(socket().parent_path().c_str(), 0777);
    AppInstanceChannel channel(socket());
    EXPECT_EQ(channel.claim(), AppInstanceChannel::Claim::unavailable);
    EXPECT_FALSE(fs::exists(socket()));
}

// The app runs on its own, as when the folder cannot be had, and says which path did not fit.
TEST_F(AppInstanceChannelTest, ASocketPathTooLongIsNamedOnStandardError) {
    // The file name alone is 105 bytes, so with the temporary root the path goes past the 107
    // bytes the message names.
    const auto path = root_.path() / "orvella" / (std::string(100, 's') + ".sock");
    testing::internal::CaptureStderr();
    AppInstanceChannel channel(path);
    EXPECT_EQ(channel.claim(), AppInstanceChannel::Claim::unavailable);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Brisa: socket path too long (" + std::to_string(path.native().size()) +
                        " bytes, at most 107): " + path.native()),
              std::string::npos)
        << said;
}

// Three peers connect: one says nothing, and two send part of a line and stop. Each must be closed
// by the channel's deadline without a reopen.
TEST_F(AppInstanceChannelTest, AConnectionWithoutItsLineIsClosedAtTheDeadline) {
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);
    // Silent, or a part of the line, then silent.
    const std::vector<std::string> sent{"", "re", "reopen"};
    std::vector<int> peers;
    for (const auto& bytes : sent) {
        peers.push_back(connectRaw(socket()));
        ASSERT_GE(peers.back(), 0);
        ASSERT_EQ(::send(peers.back(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Waiting through processEventsUntil lets the channel's timers fire in this thread. The
    // overall result is kept so that each peer is still checked and named on failure.
    const bool closed = test::processEventsUntil(
        [&] { return std::all_of(peers.begin(), peers.end(), [](int fd) { return hungUp(fd); }); });
    for (std::size_t i = 0; i < peers.size(); ++i) {
        EXPECT_TRUE(hungUp(peers[i])) << "sent \"" << sent[i] << "\"";
        ::close(peers[i]);
    }
    EXPECT_TRUE(closed);
    // Even "reopen" with no line end does not count as a request.
    EXPECT_EQ(reopened, 0);
}

// Other processes hold 2000 connections that never send a line, as fast as they can make them, under a
// desktop session's usual limit of 1024 descriptors.
TEST_F(AppInstanceChannelTest, AFloodOfSilentConnectionsLeavesTheAppSingleWithFewDescriptors) {
    // 8 processes times 250 connections gives the 2000 held connections.
    constexpr int floodingProcesses = 8;
    constexpr int connectionsEach = 250;
    // 1024 is well under 2000, so the channel cannot keep one descriptor per waiting connection.
    const DescriptorLimit limit{1024};
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);

    // The parent reads done without blocking while it spins the event loop. Each child blocks on
    // release until the parent closes its write end.
    int done[2]{-1, -1};
    int release[2]{-1, -1};
    // The read end of done is non-blocking so the loop below can drain it without stalling.
    ASSERT_EQ(::pipe2(done, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    std::vector<pid_t> flooding;
    for (int i = 0; i < floodingProcesses; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(release[1]);
            int connected = 0;
            for (int c = 0; c < connectionsEach; ++c) {
                connected += connectRaw(socket()) >= 0 ? 1 : 0;
            }
            // Each child reports one byte: 1 if all 250 connects succeeded, else 0.
            const char count = connected == connectionsEach ? 1 : 0;
            [[maybe_unused]] const auto written = ::write(done[1], &count, 1);
            // Holds them until the test has looked.
            pollfd entry{release[0], POLLIN, 0};
            ::poll(&entry, 1, 60'000);
            ::_exit(0);
        }
        // A failed fork is skipped here and caught by the size check on flooding below.
        if (pid > 0) {
            flooding.push_back(pid);
        }
    }
    ::close(done[1]);
    ::close(release[0]);
    int finished = 0;
    int connectedAll = 0;
    const bool flooded = test::processEventsUntil([&] {
        char count = 0;
        // Drains every byte available. The non-blocking read returns -1 once the pipe is empty.
        while (::read(done[0], &count, 1) == 1) {
            ++finished;
            connectedAll += count;
        }
        return finished == floodingProcesses;
    });
    test::settle();
    // The parent counts descriptors after the flood settles, while every child still holds its
    // connections.
    const auto descriptors = openDescriptors();
    AppInstanceChannel second(socket());
    // A second launch must still reach the first instance while the flood is held.
    const auto claim = second.claim();
    const bool heard = test::processEventsUntil([&] { return reopened == 1; });

    ::close(release[1]);
    ::close(done[0]);
    for (const pid_t pid : flooding) {
        // A result of 0 means the child reached its own _exit(0).
        EXPECT_EQ(test::waitForChild(pid), 0);
    }
    EXPECT_TRUE(flooded);
    EXPECT_EQ(flooding.size(), static_cast<std::size_t>(floodingProcesses));
    // Each child adds 1 only if none of its connects failed, so the expected total equals the
    // number of processes.
    EXPECT_EQ(connectedAll, floodingProcesses) << "the socket went away during the flood";
    // Fewer than 64 descriptors in this process, despite 2000 pending connections.
    EXPECT_LT(descriptors, 64u);
    EXPECT_EQ(claim, AppInstanceChannel::Claim::anotherInstanceAsked);
    EXPECT_TRUE(heard);
}

// Qt closes the server, and removes its socket file, when an accept fails for want of descriptors.
TEST_F(AppInstanceChannelTest, AServerThatClosesListensAgain) {
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);
    // The client socket is made before the limit drops, so it still has a descriptor once the
    // limit is lowered.
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    bool closed = false;
    {
        const DescriptorLimit limit{256};
        std::vector<int> filling;
        // Opens /dev/null until open fails, which uses up every descriptor under the lowered
        // limit. The server's next accept then finds none.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            filling.push_back(fd);
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket().c_str());
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Its queued connections go with it. The descriptor of its socket is free again then: it may
            // listen anew at once.
            closed = test::processEventsUntil([&] { return hungUp(client); });
        }
        // The filler descriptors are closed before the limit is restored at the end of the scope.
        for (const int fd : filling) {
            ::close(fd);
        }
    }
    ::close(client);
    ASSERT_TRUE(closed) << "the server did not close";
    // The socket file comes back once the server is listening again.
    ASSERT_TRUE(test::processEventsUntil([&] { return fs::exists(socket()); }));
    AppInstanceChannel second(socket());
    EXPECT_EQ(second.claim(), AppInstanceChannel::Claim::anotherInstanceAsked);
    EXPECT_TRUE(test::processEventsUntil([&] { return reopened == 1; }));
}

// raise delivers each signal to this thread. The handler's request arrives through the event loop,
// one per signal.
TEST(TerminationSignals, SIGTERMAndSIGINTAskToQuitWhileTheyAreInstalled) {
    int requests = 0;
    {
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, [&] { ++requests; });
        ::raise(SIGTERM);
        ASSERT_TRUE(test::processEventsUntil([&] { return requests == 1; }));
        ::raise(SIGINT);
        ASSERT_TRUE(test::processEventsUntil([&] { return requests == 2; }));
    }
    // Once the object is destroyed, SIGTERM is back to its default action. Only SIGTERM is checked
    // here.
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

} // namespace
} // namespace orvella
