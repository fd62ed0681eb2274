// Refused peers are reported in bounded volume: the first few per user and cause in a window, then their
// count, also when no further refusal comes; a listener reports them so on a clock moved by hand.
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/RefusalReportLimiter.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace orvella::test {
namespace {

using namespace std::chrono_literals;
using Clock = RefusalReportLimiter::Clock;
using Unreported = RefusalReportLimiter::Unreported;

const Clock::time_point start = Clock::now();

TEST(RefusalReportLimiterTests, TheFirstRefusalsOfAUserAndCauseInAWindowAreReportedAndTheRestCounted) {
    RefusalReportLimiter limiter{{.window = 60s, .reportedPerWindow = 2, .trackedKeys = 4}};
    const struct {
        Clock::duration at;
        uid_t user;
        const char* cause;
        bool reported;
        std::vector<Unreported> closed;
    } steps[] = {
        {0s, 1000, "not_console_user", true, {}},
        {1s, 1000, "not_console_user", true, {}},
        {2s, 1000, "not_console_user", false, {}},
        // Other causes and other users have windows of their own.
        {3s, 1000, "not_agent_group", true, {}},
        {4s, 2000, "not_console_user", true, {}},
        {59'999ms, 1000, "not_console_user", false, {}},
        // The window closes a minute after its first refusal: its count comes before the next refusal, which
        // opens a window of its own.
        {60s, 1000, "not_console_user", true, {{1000, "not_console_user", 2}}},
        // Windows that counted nothing close without a word.
        {64s, 1000, "not_console_user", true, {}},
        {65s, 1000, "not_console_user", false, {}},
        // After a quiet minute a refusal is reported again.
        {200s, 1000, "not_console_user", true, {{1000, "not_console_user", 1}}},
        {400s, 1000, "not_console_user", true, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count()) +
                     " ms, uid " + std::to_string(step.user) + " " + step.cause);
        const auto verdict = limiter.refused(step.user, step.cause, start + step.at);
        EXPECT_EQ(verdict.report, step.reported);
        EXPECT_EQ(verdict.closed, step.closed);
    }
}

TEST(RefusalReportLimiterTests, ACountIsHandedOutWhenItsWindowClosesWithoutAFurtherRefusal) {
    RefusalReportLimiter limiter{{.window = 60s, .reportedPerWindow = 1, .trackedKeys = 4}};
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_TRUE(limiter.refused(0, "not_console_user", start).report);
    // Nothing is counted yet: no wake is needed.
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_FALSE(limiter.refused(0, "not_console_user", start + 10s).report);
    EXPECT_FALSE(limiter.refused(0, "not_console_user", start + 20s).report);
    EXPECT_EQ(limiter.nextClosing(), start + 60s);
    EXPECT_TRUE(limiter.closeWindows(start + 59s).empty());
    EXPECT_EQ(limiter.closeWindows(start + 60s), (std::vector<Unreported>{{0, "not_console_user", 2}}));
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_TRUE(limiter.closeWindows(start + 120s).empty());

    // A listener that stops takes the counts of windows still open; the window goes on, its one-by-one
    // reports used up.
    EXPECT_TRUE(limiter.refused(0, "not_console_user", start + 200s).report);
    EXPECT_FALSE(limiter.refused(0, "not_console_user", start + 201s).report);
    EXPECT_EQ(limiter.takeUnreported(), (std::vector<Unreported>{{0, "not_console_user", 1}}));
    EXPECT_TRUE(limiter.takeUnreported().empty());
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_FALSE(limiter.refused(0, "not_console_user", start + 202s).report);
    EXPECT_EQ(limiter.closeWindows(start + 260s), (std::vector<Unreported>{{0, "not_console_user", 1}}));
}

// Users past the tracked ones (ids in a user namespace are plenty) share one window: however many there
// are, a window's reports stay bounded, and every refusal is counted once.
TEST(RefusalReportLimiterTests, UsersPastTheTrackedOnesShareOneWindow) {
    const RefusalReportLimits limits{.window = 60s, .reportedPerWindow = 2, .trackedKeys = 3};
    RefusalReportLimiter limiter{limits};
    constexpr uid_t users = 1000;
    constexpr std::uint64_t refusalsEach = 3;
    std::uint64_t reported = 0;
    for (uid_t user = 0; user < users; ++user) {
        for (std::uint64_t i = 0; i < refusalsEach; ++i) {
            const auto verdict = limiter.refused(100000 + user, "not_console_user", start + 1s);
            EXPECT_TRUE(verdict.closed.empty());
            reported += verdict.report ? 1 : 0;
        }
    }
    EXPECT_EQ(reported, (limits.trackedKeys + 1) * limits.reportedPerWindow);
    const auto closed = limiter.closeWindows(start + 61s);
    EXPECT_EQ(closed, (std::vector<Unreported>{{100000, "not_console_user", 1},
                                               {100001, "not_console_user", 1},
                                               {100002, "not_console_user", 1},
                                               {std::nullopt, "", users * refusalsEach - 8 - 3}}));
    // The next window tracks whoever comes first again.
    EXPECT_TRUE(limiter.refused(100999, "not_console_user", start + 62s).report);
    EXPECT_TRUE(limiter.refused(100999, "not_console_user", start + 62s).report);
    EXPECT_FALSE(limiter.refused(100999, "not_console_user", start + 62s).report);
}

// Connects to the listener and waits (bounded) until it closes the connection unread.
::testing::AssertionResult refusedByListener(const std::filesystem::path& socket) {
    const posix::FileDescriptor client{connectRaw(socket)};
    if (client.get() < 0) {
        return ::testing::AssertionFailure() << "cannot connect: " << std::strerror(errno);
    }
    pollfd ready{.fd = client.get(), .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 20'000) != 1) {
        return ::testing::AssertionFailure() << "the listener kept the connection open";
    }
    char byte = 0;
    const auto got = ::read(client.get(), &byte, 1);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the listener wrote to a refused peer";
}

class RefusalReportingTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        startThreads();
    }

    // A listener whose pre-check refuses everybody, reporting on the clock moved by hand.
    std::shared_ptr<IpcListener> refusingListener(const IpcServiceName& name, RefusalReportLimits limits) {
        auto listener = unix_socket::makeUnixSocketListener(
            context_, name, {},
            [this](const IpcFault& fault) {
                reports_.add(std::string{rawValue(fault.kind)} + " " + std::string{fault.cause} + ": " +
                             fault.description);
            },
            unix_socket::RefusalReporting{.limits = limits,
                                          .now = [this] { return start + elapsed_.load(); }});
        listener->setPeerPreCheck([](const IpcPeerCredentials&) {
            return IpcAdmission::refusal("not_console_user", "not a process of the console user");
        });
        listener->setDelegate(std::make_shared<ExportingDelegate>(std::make_shared<FunctionService>(
            [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); })));
        listener->activate();
        return listener;
    }

    std::atomic<Clock::duration> elapsed_{Clock::duration::zero()};
    Events reports_;
};

// The listener's own timer reports a window's count once the window has closed: nothing else would, as
// long as the peer stays away and the listener runs. Stopping the listener reports what is counted so far.
TEST_F(RefusalReportingTest, AListenerReportsTheFirstRefusalsAndTheCountOfTheRestOnceTheWindowCloses) {
    const auto name = service();
    auto listener = refusingListener(name, {.window = 100ms, .reportedPerWindow = 2, .trackedKeys = 4});
    const std::string refusal = "peer_refused not_console_user: not a process of the console user (pid " +
                                std::to_string(::getpid()) + ", uid " + std::to_string(::geteuid()) + ")";
    const std::string ofThisUser =
        " of uid " + std::to_string(::geteuid()) + " within 100 ms, not reported one by one";

    // Each refusal is reported before its socket is closed, so all six are through the limiter here, and
    // the clock has not moved: no window can have closed, whenever the listener's timer woke.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(refusedByListener(name.socketPath())) << i;
    }
    EXPECT_EQ(reports_.all(), (std::vector<std::string>{refusal, refusal}));

    elapsed_ = 100ms;
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.all().at(2), "peer_refused not_console_user: 4 more refusals" + ofThisUser);

    // The window closed with its count: the next refusal is reported at once.
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    ASSERT_TRUE(reports_.waitFor(4));
    EXPECT_EQ(reports_.all().at(3), refusal);

    ASSERT_TRUE(refusedByListener(name.socketPath()));
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    listener->invalidate();
    ASSERT_TRUE(reports_.waitFor(6));
    EXPECT_EQ(reports_.all().at(4), refusal);
    EXPECT_EQ(reports_.all().at(5), "peer_refused not_console_user: 1 more refusal" + ofThisUser);
    EXPECT_EQ(reports_.all().size(), 6u);
}

} // namespace
} // namespace orvella::test
