// Refused peers are reported in bounded volume: the first few per user and cause in a window, then their
// count, also when no further refusal comes; a listener reports them so on a clock moved by hand.
#include "IpcTestSupport.hpp"

#include <Platform/IPC/IpcFault.hpp>
#include <Platform/IPC/RefusalReportLimiter.hpp>
#include <Platform/IPC/UnixSocketInternals.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <Support/BoundedWait.hpp>
#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <thread>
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
        {60s, 1000, "not_console_user", true, {{.user = 1000, .cause = "not_console_user", .count = 2}}},
        // Windows that counted nothing close without a word.
        {64s, 1000, "not_console_user", true, {}},
        {65s, 1000, "not_console_user", false, {}},
        // After a quiet minute a refusal is reported again.
        {200s, 1000, "not_console_user", true, {{.user = 1000, .cause = "not_console_user", .count = 1}}},
        {400s, 1000, "not_console_user", true, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count()) +
                     " ms, uid " + std::to_string(step.user) + " " + step.cause);
        const auto verdict = limiter.refused({.user = step.user, .cause = step.cause}, start + step.at);
        EXPECT_EQ(verdict.report, step.reported);
        EXPECT_EQ(verdict.closed, step.closed);
    }
}

TEST(RefusalReportLimiterTests, ACountIsHandedOutWhenItsWindowClosesWithoutAFurtherRefusal) {
    RefusalReportLimiter limiter{{.window = 60s, .reportedPerWindow = 1, .trackedKeys = 4}};
    const RefusalReportLimiter::Refusal refusal{.user = 0, .cause = "not_console_user"};
    const auto counted = [](std::uint64_t count) {
        return std::vector<Unreported>{{.user = 0, .cause = "not_console_user", .count = count}};
    };
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_TRUE(limiter.refused(refusal, start).report);
    // Nothing is counted yet: no wake is needed.
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_FALSE(limiter.refused(refusal, start + 10s).report);
    EXPECT_FALSE(limiter.refused(refusal, start + 20s).report);
    EXPECT_EQ(limiter.nextClosing(), start + 60s);
    EXPECT_TRUE(limiter.closeWindows(start + 59s).empty());
    EXPECT_EQ(limiter.closeWindows(start + 60s), counted(2));
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_TRUE(limiter.closeWindows(start + 120s).empty());

    // A listener that stops takes the counts of windows still open; the window goes on, its one-by-one
    // reports used up.
    EXPECT_TRUE(limiter.refused(refusal, start + 200s).report);
    EXPECT_FALSE(limiter.refused(refusal, start + 201s).report);
    EXPECT_EQ(limiter.takeUnreported(), counted(1));
    EXPECT_TRUE(limiter.takeUnreported().empty());
    EXPECT_EQ(limiter.nextClosing(), std::nullopt);
    EXPECT_FALSE(limiter.refused(refusal, start + 202s).report);
    EXPECT_EQ(limiter.closeWindows(start + 260s), counted(1));
}

// A peer is refused by a check (with its cause), or by a limit or a failure (a kind of fault of its own): each
// kind counts apart, even where a check names its cause after a limit, and peers refused before their user is
// known count as one.
TEST(RefusalReportLimiterTests, EachKindOfRefusalCountsApartAndPeersOfNoKnownUserAsOne) {
    RefusalReportLimiter limiter{{.window = 60s, .reportedPerWindow = 1, .trackedKeys = 8}};
    const struct {
        RefusalReportLimiter::Refusal refusal;
        bool reported;
    } steps[] = {
        {{.user = 1000, .cause = "abandoned_check_limit_reached"}, true},
        {{.kind = IpcFaultKind::abandonedCheckLimitReached, .user = 1000}, true},
        {{.kind = IpcFaultKind::abandonedCheckLimitReached, .user = 1000}, false},
        {{.kind = IpcFaultKind::connectionLimitReached}, true},
        {{.kind = IpcFaultKind::connectionLimitReached}, false},
        {{.kind = IpcFaultKind::connectionLimitReached}, false},
        {{.kind = IpcFaultKind::connectionLimitReached, .user = 1000}, true},
        {{.user = 1000, .cause = "abandoned_check_limit_reached"}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string{rawValue(step.refusal.kind)} + " " + std::string{step.refusal.cause});
        EXPECT_EQ(limiter.refused(step.refusal, start + 1s).report, step.reported);
    }
    EXPECT_EQ(limiter.closeWindows(start + 61s),
              (std::vector<Unreported>{
                  {.kind = IpcFaultKind::connectionLimitReached, .count = 2},
                  {.kind = IpcFaultKind::abandonedCheckLimitReached, .user = 1000, .count = 1},
                  {.user = 1000, .cause = "abandoned_check_limit_reached", .count = 1},
              }));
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
            const auto verdict =
                limiter.refused({.user = 100000 + user, .cause = "not_console_user"}, start + 1s);
            EXPECT_TRUE(verdict.closed.empty());
            reported += verdict.report ? 1 : 0;
        }
    }
    EXPECT_EQ(reported, (limits.trackedKeys + 1) * limits.reportedPerWindow);
    // Another kind has a shared window of its own, so its first refusals are still reported.
    for (std::uint64_t i = 0; i < refusalsEach; ++i) {
        EXPECT_EQ(
            limiter.refused({.kind = IpcFaultKind::userConnectionLimitReached, .user = 200000}, start + 2s)
                .report,
            i < limits.reportedPerWindow);
    }
    const auto closed = limiter.closeWindows(start + 62s);
    EXPECT_EQ(closed, (std::vector<Unreported>{
                          {.user = 100000, .cause = "not_console_user", .count = 1},
                          {.user = 100001, .cause = "not_console_user", .count = 1},
                          {.user = 100002, .cause = "not_console_user", .count = 1},
                          {.kind = IpcFaultKind::userConnectionLimitReached, .shared = true, .count = 1},
                          {.shared = true, .count = users * refusalsEach - 8 - 3},
                      }));
    // The next window tracks whoever comes first again.
    const RefusalReportLimiter::Refusal next{.user = 100999, .cause = "not_console_user"};
    EXPECT_TRUE(limiter.refused(next, start + 62s).report);
    EXPECT_TRUE(limiter.refused(next, start + 62s).report);
    EXPECT_FALSE(limiter.refused(next, start + 62s).report);
}

// Nine users, each connecting every 2 s with and without the agent's group, take every tracked key and use up
// the shared window: the favoured user's refusals are still reported one by one, within the same limit per
// user and cause, and counted as theirs. Past their own keys, favoured refusals count as any other.
TEST(RefusalReportLimiterTests, OtherUsersLeaveTheFavouredUsersRefusalsReportedOneByOne) {
    const RefusalReportLimits limits;
    RefusalReportLimiter limiter{limits};
    for (auto at = 0s; at < 40s; at += 2s) {
        for (uid_t user = 2001; user <= 2009; ++user) {
            limiter.refused({.user = user, .cause = "not_console_user"}, start + at);
            limiter.refused({.user = user, .cause = "not_agent_group"}, start + at);
        }
    }
    ASSERT_FALSE(limiter.refused({.user = 2010, .cause = "not_console_user"}, start + 40s).report);

    const RefusalReportLimiter::Refusal favoured[] = {
        {.user = 1000, .cause = "not_agent_group", .favoured = true},
        {.user = 1000, .cause = "identifier_mismatch", .favoured = true},
        {.kind = IpcFaultKind::userConnectionLimitReached, .user = 1000, .favoured = true},
    };
    for (std::size_t i = 0; i <= limits.reportedPerWindow; ++i) {
        for (const auto& refusal : favoured) {
            SCOPED_TRACE(std::string{rawValue(refusal.kind)} + " " + std::string{refusal.cause} + " #" +
                         std::to_string(i));
            EXPECT_EQ(limiter.refused(refusal, start + 41s).report, i < limits.reportedPerWindow);
        }
    }
    const auto closed = limiter.closeWindows(start + 101s);
    for (const auto& refusal : favoured) {
        const Unreported theirs{
            .kind = refusal.kind, .user = 1000, .cause = std::string{refusal.cause}, .count = 1};
        EXPECT_NE(std::find(closed.begin(), closed.end(), theirs), closed.end()) << theirs.cause;
    }

    RefusalReportLimiter small{{.window = 60s, .reportedPerWindow = 1, .trackedKeys = 1, .favouredKeys = 1}};
    const struct {
        RefusalReportLimiter::Refusal refusal;
        bool reported;
    } steps[] = {
        {{.user = 1000, .cause = "not_agent_group", .favoured = true}, true},
        {{.user = 1000, .cause = "identifier_mismatch", .favoured = true}, true},
        {{.user = 1000, .cause = "refused_by_service", .favoured = true}, true},
        {{.user = 1000, .cause = "team_mismatch", .favoured = true}, false},
        {{.user = 2001, .cause = "not_console_user"}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.refusal.cause);
        EXPECT_EQ(small.refused(step.refusal, start).report, step.reported);
    }
}

// Waits (bounded) until the listener closes the connection unread.
::testing::AssertionResult closedUnread(int client) {
    pollfd ready{.fd = client, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 20'000) != 1) {
        return ::testing::AssertionFailure() << "the listener kept the connection open";
    }
    char byte = 0;
    const auto got = ::read(client, &byte, 1);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the listener wrote to a refused peer";
}

// Connects to the listener and waits (bounded) until it closes the connection unread.
::testing::AssertionResult refusedByListener(const std::filesystem::path& socket) {
    const posix::FileDescriptor client{connectRaw(socket)};
    if (client.get() < 0) {
        return ::testing::AssertionFailure() << "cannot connect: " << std::strerror(errno);
    }
    return closedUnread(client.get());
}

// Checks that stick until the test opens the gate (at the latest when it goes); what they share lives as long
// as the last of them, since checks written off run on past the listener.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }

    // Waits at the gate, then decides as given.
    IpcPeerCheck check(IpcAdmission decision) const {
        return [state = state_, decision](const IpcPeerCredentials&) {
            std::unique_lock lock{state->mutex};
            ++state->waiting;
            state->changed.notify_all();
            state->changed.wait_for(lock, hangGuard, [&] { return state->open; });
            return decision;
        };
    }
    // Until this many checks have come to the gate.
    ::testing::AssertionResult reached(int count) const {
        std::unique_lock lock{state_->mutex};
        return eventually("checks to wait at the gate", state_->changed, lock,
                          [&] { return state_->waiting >= count; });
    }
    void open() {
        {
            std::lock_guard lock{state_->mutex};
            state_->open = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        int waiting = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class RefusalReportingTest : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        startThreads();
    }

    // A listener on context that tells reports each fault as "<kind> <cause>: <description>", bounding its
    // refusal reports on the clock moved by hand; not active yet.
    std::shared_ptr<IpcListener> reportingListener(asio::io_context& context, const IpcServiceName& name,
                                                   RefusalReportLimits limits, Events& reports,
                                                   IpcConnectionOptions options = {}) {
        auto listener = unix_socket::makeUnixSocketListener(
            context, name, options,
            [&reports](const IpcFault& fault) {
                reports.add(std::string{rawValue(fault.kind)} + " " + std::string{fault.cause} + ": " +
                            fault.description);
            },
            unix_socket::RefusalReporting{.limits = limits,
                                          .now = [this] { return start + elapsed_.load(); }});
        listener->setDelegate(delegate_);
        return listener;
    }

    // A listener whose pre-check refuses everybody.
    std::shared_ptr<IpcListener> refusingListener(const IpcServiceName& name, RefusalReportLimits limits) {
        auto listener = reportingListener(context_, name, limits, reports_);
        listener->setPeerPreCheck([](const IpcPeerCredentials&) {
            return IpcAdmission::refusal("not_console_user", "not a process of the console user");
        });
        listener->activate();
        return listener;
    }

    const std::shared_ptr<ExportingDelegate> delegate_ =
        std::make_shared<ExportingDelegate>(std::make_shared<FunctionService>(
            [](IpcBytes request, IpcReplyHandler reply) { reply(request, std::nullopt); }));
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

// A peer refused by a limit or by a check that failed or stuck is reported so as one a check refuses: the
// first few of a window one by one, then their count, of the peer's user (also when the listener was full
// and read nothing else of it). Each row sets a listener up so that every connection past its first ones is
// refused that way.
TEST_F(RefusalReportingTest, PeersRefusedByALimitOrAFailedCheckAreReportedInBoundedVolume) {
    constexpr RefusalReportLimits limits{.window = 100ms, .reportedPerWindow = 2, .trackedKeys = 4};
    constexpr int flood = 8;
    const std::string uid = std::to_string(::geteuid());
    const std::string pid = std::to_string(::getpid());
    struct Reported {
        std::string kind;
        std::string firstLine;
        // Whose refusals the count is of.
        std::string of;
        int refusals;
    };
    const auto limitedTo = [](std::size_t IpcConnectionOptions::*limit) {
        IpcConnectionOptions options;
        options.*limit = 1;
        return options;
    };
    IpcConnectionOptions sticking;
    sticking.admissionDeadline = 300ms;
    const struct {
        IpcConnectionOptions options;
        std::function<void(IpcListener&, const Gate&)> configure;
        // Connections made first: held open once admitted, or refused once their checks stuck past the
        // deadline.
        int primers;
        bool primersRefused;
        std::vector<Reported> reported;
    } rows[] = {
        {{},
         [](IpcListener& listener, const Gate&) {
             listener.setPeerPreCheck([](const IpcPeerCredentials&) -> IpcAdmission {
                 throw std::runtime_error("no console session");
             });
         },
         0,
         false,
         {{"peer_check_threw", "no console session", "uid " + uid, flood}}},
        {limitedTo(&IpcConnectionOptions::maximumConnectionsPerUser),
         [](IpcListener&, const Gate&) {},
         1,
         false,
         {{"user_connection_limit_reached", "1 connections of uid " + uid + " are open", "uid " + uid,
           flood}}},
        {limitedTo(&IpcConnectionOptions::maximumConnections),
         [](IpcListener&, const Gate&) {},
         1,
         false,
         {{"connection_limit_reached", "1 connections are open", "uid " + uid, flood}}},
        // Two checks stick, and with the pinned check one more: their peers are refused at the deadline, and
        // every later one at once.
        {sticking,
         [](IpcListener& listener, const Gate& gate) {
             listener.setPeerRequirement(gate.check(IpcAdmission::admit));
             listener.setPeerPinnedCheck(gate.check(IpcAdmission::admit));
         },
         static_cast<int>(maximumAbandonedChecksPerUser) + 1,
         true,
         {{"admission_deadline_exceeded", "the checks of pid " + pid + " did not finish in time",
           "uid " + uid, static_cast<int>(maximumAbandonedChecksPerUser) + 1},
          {"abandoned_check_limit_reached", "uid " + uid + " has checks stuck past their deadline",
           "uid " + uid, flood}}},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reported.back().kind);
        const auto name = service(IpcServiceScope::user, "flood" + std::to_string(number++));
        Events& reports = newEvents();
        Gate gate;
        auto listener = reportingListener(context_, name, limits, reports, row.options);
        row.configure(*listener, gate);
        listener->activate();
        const auto admittedBefore = delegate_->connections().size();
        std::vector<posix::FileDescriptor> primers;
        for (int i = 0; i < row.primers; ++i) {
            primers.emplace_back(connectRaw(name.socketPath()));
            if (row.primersRefused) {
                ASSERT_TRUE(closedUnread(primers.back().get())) << "primer " << i;
            }
        }
        if (row.primersRefused) {
            ASSERT_TRUE(gate.reached(row.primers)); // stuck, not dropped before they started
        } else {
            ASSERT_TRUE(eventually("the first connections to be admitted", [&] {
                return delegate_->connections().size() == admittedBefore + row.primers;
            }));
        }
        for (int i = 0; i < flood; ++i) {
            ASSERT_TRUE(refusedByListener(name.socketPath())) << i;
        }
        // Each refusal is reported or counted before its socket closes, and the clock has not moved.
        const auto linesOf = [&](const std::string& kind) {
            std::vector<std::string> lines;
            for (const auto& line : reports.all()) {
                if (line.starts_with(kind + " ")) {
                    lines.push_back(line);
                }
            }
            return lines;
        };
        std::size_t expectedLines = 0;
        for (const auto& reported : row.reported) {
            const std::vector<std::string> first(limits.reportedPerWindow,
                                                 reported.kind + " : " + reported.firstLine);
            EXPECT_EQ(linesOf(reported.kind), first);
            expectedLines += limits.reportedPerWindow + 1;
        }

        elapsed_ = elapsed_.load() + limits.window;
        ASSERT_TRUE(reports.waitFor(expectedLines));
        for (const auto& reported : row.reported) {
            std::vector<std::string> lines(limits.reportedPerWindow,
                                           reported.kind + " : " + reported.firstLine);
            const auto more = reported.refusals - static_cast<int>(limits.reportedPerWindow);
            lines.push_back(reported.kind + " " + reported.kind + ": " + std::to_string(more) +
                            (more == 1 ? " more refusal of " : " more refusals of ") + reported.of +
                            " within 100 ms, not reported one by one");
            EXPECT_EQ(linesOf(reported.kind), lines);
        }
        EXPECT_EQ(reports.all().size(), expectedLines);
        listener->invalidate();
    }
}

// A favoured user's refusals are counted apart from every other user's, also when no other user has room
// left; and a flood of refusals asks the program whom it favours once a second, not once a connection.
TEST_F(RefusalReportingTest, AFavouredUsersRefusalsAreCountedApartAndTheProgramAskedOnceASecond) {
    const auto name = service();
    auto listener = reportingListener(
        context_, name, {.window = 10s, .reportedPerWindow = 2, .trackedKeys = 0, .favouredKeys = 1},
        reports_);
    std::atomic<int> asked{0};
    listener->setFavouredUser([&asked]() -> std::optional<uid_t> {
        ++asked;
        return ::geteuid();
    });
    listener->setPeerPreCheck([](const IpcPeerCredentials&) {
        return IpcAdmission::refusal("not_console_user", "not a process of the console user");
    });
    listener->activate();
    const std::string refusal = "peer_refused not_console_user: not a process of the console user (pid " +
                                std::to_string(::getpid()) + ", uid " + std::to_string(::geteuid()) + ")";

    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(refusedByListener(name.socketPath())) << i;
    }
    EXPECT_EQ(asked.load(), 1);
    elapsed_ = 999ms;
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    EXPECT_EQ(asked.load(), 1);
    elapsed_ = 1s;
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    EXPECT_EQ(asked.load(), 2);
    // An answer slower than a second is kept a second from when it came, not asked again at once.
    listener->setFavouredUser([&asked, this]() -> std::optional<uid_t> {
        ++asked;
        elapsed_ = elapsed_.load() + 2s;
        return ::geteuid();
    });
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    ASSERT_TRUE(refusedByListener(name.socketPath()));
    EXPECT_EQ(asked.load(), 3);

    // With no key to track, only the favoured window names the user.
    listener->invalidate();
    ASSERT_TRUE(reports_.waitFor(3));
    EXPECT_EQ(reports_.all(),
              (std::vector<std::string>{refusal, refusal,
                                        "peer_refused not_console_user: 8 more refusals of uid " +
                                            std::to_string(::geteuid()) +
                                            " within 10 s, not reported one by one"}));
}

// Peers whose checks end after the listener was invalidated are refused without a word, and the listener's
// end reports nothing either: whoever invalidated it has heard all it says.
TEST_F(RefusalReportingTest, OnceInvalidatedAListenerReportsNoRefusalNotEvenWhenItGoes) {
    Events& reports = newEvents();
    {
        asio::io_context context;
        auto work = asio::make_work_guard(context);
        JoiningThread thread{[&] { context.run(); }, [&] { context.stop(); }};
        Gate gate;
        const auto name = service();
        IpcConnectionOptions options;
        options.admissionDeadline = hangGuard;
        auto listener = reportingListener(
            context, name, {.window = 100ms, .reportedPerWindow = 1, .trackedKeys = 4}, reports, options);
        listener->setPeerRequirement(gate.check(IpcAdmission::refusal("not_agent", "not the agent")));
        listener->activate();
        const posix::FileDescriptor first{connectRaw(name.socketPath())};
        const posix::FileDescriptor second{connectRaw(name.socketPath())};
        ASSERT_TRUE(gate.reached(2));
        listener->invalidate();
        gate.open();
        EXPECT_TRUE(closedUnread(first.get()));
        EXPECT_TRUE(closedUnread(second.get()));
        listener.reset();
        work.reset();
        thread.join();
    } // the io_context goes, and with it whatever still held the listener's state
    EXPECT_EQ(reports.all(), std::vector<std::string>{});
}

// Invalidating reports at once what the windows still open counted, and leaves nothing waiting for them to
// close: an io_context that serves nothing else runs out of work, though the listener is still held.
TEST_F(RefusalReportingTest, InvalidatingReportsTheOpenWindowsAndLeavesNoWaitBehind) {
    Events& reports = newEvents();
    asio::io_context context;
    const auto name = service();
    auto listener = reportingListener(context, name,
                                      {.window = 10min, .reportedPerWindow = 1, .trackedKeys = 4}, reports);
    listener->setPeerPreCheck([](const IpcPeerCredentials&) {
        return IpcAdmission::refusal("not_console_user", "not a process of the console user");
    });
    listener->activate();
    std::atomic<bool> ranOut{false};
    JoiningThread thread{[&] {
                             context.run();
                             ranOut = true;
                         },
                         [&] { context.stop(); }};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(refusedByListener(name.socketPath())) << i;
    }
    const std::string refusal = "peer_refused not_console_user: not a process of the console user (pid " +
                                std::to_string(::getpid()) + ", uid " + std::to_string(::geteuid()) + ")";
    EXPECT_EQ(reports.all(), std::vector<std::string>{refusal});

    listener->invalidate();
    const std::vector<std::string> reported{
        refusal, "peer_refused not_console_user: 2 more refusals of uid " + std::to_string(::geteuid()) +
                     " within 600 s, not reported one by one"};
    EXPECT_EQ(reports.all(), reported);
    EXPECT_TRUE(
        eventually("the listener to leave its io_context without work", [&] { return ranOut.load(); }));
    listener.reset();
    thread.join();
    EXPECT_EQ(reports.all(), reported);
}

// A sink may invalidate or release the listener from inside a report of a refusal, on the listener's own
// thread: it is told there and then what the listener still counted, and nothing after; the listener ends
// without a hang and leaves its thread no work. Each row runs its listener on a thread of its own, which is
// left behind (and the row failed) should it hang.
TEST_F(RefusalReportingTest, ASinkMayInvalidateOrReleaseTheListenerFromInsideAReport) {
    constexpr RefusalReportLimits limits{.window = 100ms, .reportedPerWindow = 1, .trackedKeys = 4};
    const auto refusal = [](std::string_view cause) {
        return "peer_refused " + std::string{cause} + ": refused here (pid " + std::to_string(::getpid()) +
               ", uid " + std::to_string(::geteuid()) + ")";
    };
    const auto oneMore = [](std::string_view cause) {
        return "peer_refused " + std::string{cause} + ": 1 more refusal of uid " +
               std::to_string(::geteuid()) + " within 100 ms, not reported one by one";
    };
    enum class Action { invalidate, release };
    const struct {
        const char* name;
        // The cause each peer in turn is refused with.
        std::vector<const char*> causes;
        // After the refusals: the clock passes the window, or the listener's thread invalidates it.
        bool closeWindow;
        bool invalidateOnItsThread;
        // The report the sink acts on, the first time it is told it.
        std::string trigger;
        Action action;
        std::vector<std::string> reported;
    } rows[] = {
        {"invalidated from a refusal",
         {"not_console_user", "not_console_user", "not_agent"},
         false,
         false,
         refusal("not_agent"),
         Action::invalidate,
         {refusal("not_console_user"), refusal("not_agent"), oneMore("not_console_user"), "invalidated"}},
        {"released from a refusal",
         {"not_console_user", "not_console_user", "not_agent"},
         false,
         false,
         refusal("not_agent"),
         Action::release,
         {refusal("not_console_user"), refusal("not_agent"), oneMore("not_console_user"), "released"}},
        {"invalidated from the count of a window that closed",
         {"not_console_user", "not_console_user"},
         true,
         false,
         oneMore("not_console_user"),
         Action::invalidate,
         {refusal("not_console_user"), oneMore("not_console_user"), "invalidated"}},
        // The count of the other cause, still to come in the report the sink was in, is not told.
        {"invalidated again from a count its invalidation reports",
         {"not_console_user", "not_console_user", "not_agent", "not_agent"},
         false,
         true,
         oneMore("not_agent"),
         Action::invalidate,
         {refusal("not_console_user"), refusal("not_agent"), oneMore("not_agent"), "invalidated"}},
    };
    // What a row's thread uses; left with the thread should it hang.
    struct Run {
        asio::io_context context;
        Events reports;
        std::atomic<bool> acted{false};
        std::atomic<bool> ranOut{false};
        std::mutex mutex;
        std::shared_ptr<IpcListener> listener;

        std::shared_ptr<IpcListener> held() {
            std::lock_guard lock{mutex};
            return listener;
        }
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto name = service(IpcServiceScope::user, "sink" + std::to_string(number++));
        const auto run = std::make_shared<Run>();
        [&] {
            auto listener = unix_socket::makeUnixSocketListener(
                run->context, name, {},
                [&row, run = run.get()](const IpcFault& fault) {
                    const auto line = std::string{rawValue(fault.kind)} + " " + std::string{fault.cause} +
                                      ": " + fault.description;
                    run->reports.add(line);
                    if (line != row.trigger || run->acted.exchange(true)) {
                        return;
                    }
                    if (row.action == Action::invalidate) {
                        run->held()->invalidate();
                        run->reports.add("invalidated");
                    } else {
                        std::shared_ptr<IpcListener> last;
                        {
                            std::lock_guard lock{run->mutex};
                            last = std::move(run->listener);
                        }
                        last.reset();
                        run->reports.add("released");
                    }
                },
                unix_socket::RefusalReporting{.limits = limits,
                                              .now = [this] { return start + elapsed_.load(); }});
            listener->setDelegate(delegate_);
            listener->setPeerPreCheck([causes = row.causes, next = std::make_shared<std::atomic<std::size_t>>(
                                                                0)](const IpcPeerCredentials&) {
                return IpcAdmission::refusal(causes.at((*next)++ % causes.size()), "refused here");
            });
            listener->activate();
            {
                std::lock_guard lock{run->mutex};
                run->listener = std::move(listener);
            }
        }();
        std::thread thread{[run] {
            run->context.run();
            run->ranOut = true;
        }};
        [&] {
            for (std::size_t i = 0; i < row.causes.size(); ++i) {
                ASSERT_TRUE(refusedByListener(name.socketPath())) << i;
            }
            if (row.closeWindow) {
                elapsed_ = elapsed_.load() + limits.window;
            }
            if (row.invalidateOnItsThread) {
                asio::post(run->context, [run = run.get()] { run->held()->invalidate(); });
            }
            ASSERT_TRUE(eventually("the listener to leave its thread without work",
                                   [&] { return run->ranOut.load(); }));
            EXPECT_EQ(run->reports.all(), row.reported);
        }();
        if (!run->ranOut) {
            run->context.stop();
        }
        if (eventually("the listener's thread to end", [&] { return run->ranOut.load(); })) {
            thread.join();
        } else {
            thread.detach(); // hung: the row has failed
            continue;
        }
        // Released by the test now: the listener says nothing more.
        {
            std::lock_guard lock{run->mutex};
            run->listener.reset();
        }
        EXPECT_EQ(run->reports.all(), row.reported);
    }
}

} // namespace
} // namespace orvella::test
