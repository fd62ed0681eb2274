// The app's seams with the rest of the session: one app per user through a real local socket, and the
// termination signals that quit it.
#include "AppTestSupport.hpp"

#include <AppRuntime/AppInstanceChannel.hpp>
#include <AppRuntime/TerminationSignals.hpp>
#include <QtNetwork/QLocalSocket>
#include <Support/TemporaryFolder.hpp>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

class AppInstanceChannelTest : public ::testing::Test {
protected:
    fs::path socket() const { return root_.path() / "orvella" / "tech.larkspan.orvella.sock"; }

    test::TemporaryFolder root_;
};

TEST_F(AppInstanceChannelTest, ASecondLaunchAsksTheFirstToReopen) {
    AppInstanceChannel first(socket());
    int reopened = 0;
    QObject::connect(&first, &AppInstanceChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_EQ(first.claim(), AppInstanceChannel::Claim::listening);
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
    test::settle();
    EXPECT_EQ(reopened, 1);
}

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

TEST_F(AppInstanceChannelTest, AFolderOthersCanEnterIsNotUsed) {
    fs::create_directories(socket().parent_path());
    ::chmod(socket().parent_path().c_str(), 0777);
    AppInstanceChannel channel(socket());
    EXPECT_EQ(channel.claim(), AppInstanceChannel::Claim::unavailable);
    EXPECT_FALSE(fs::exists(socket()));
}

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
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

} // namespace
} // namespace orvella
