// The agent's lifecycle: start-up, sleep, wake and termination in one serial order on fake sources; the
// power source over the bridge's observer, with injected observers and on the device's power channel; and
// the termination of a real process by SIGTERM, which ends with status 0 and runs no exit handler.
#include "AgentRuntimeFixture.hpp"

#include <AgentRuntime/AgentLifecycleComposition.hpp>
#include <AgentRuntime/IOKitPowerEventSource.hpp>
#include <AgentRuntime/SerialAgentLifecycleTaskScheduler.hpp>
#include <CSystemBridge/CSystemBridge.h>
#include <Support/BoundedWait.hpp>
#include <Support/SystemBridgeTest.hpp>
#include <asio/executor_work_guard.hpp>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvella::test {
namespace {

using namespace std::chrono_literals;

// Writes down each operation as it begins; the one named by holdNext waits until the test lets it go.
class RecordingLifecycleRuntime final : public AgentLifecycleRuntime {
public:
    // Each operation only logs its name through record, so the tests see the exact order in which
    // the coordinator invokes the runtime.
    asio::awaitable<void> prepareForSleep() override { return record("prepareForSleep"); }
    asio::awaitable<void> didWake() override { return record("didWake"); }
    asio::awaitable<void> powerEventMonitoringStarted() override {
        return record("powerEventMonitoringStarted");
    }
    asio::awaitable<void> startForLifecycle() override { return record("startForLifecycle"); }
    asio::awaitable<void> shutdown() override { return record("shutdown"); }
    asio::awaitable<void> powerEventMonitoringUnavailable() override {
        return record("powerEventMonitoringUnavailable");
    }

    std::vector<std::string> calls;
    HeldCalls held;

private:
    // The name is logged before the wait, so an operation that is held still shows as begun while
    // the ones behind it do not.
    asio::awaitable<void> record(std::string name) {
        calls.push_back(name);
        co_await held.waitIfHeld(std::move(name));
    }
};

// Counts every start, including a refused one, and throws on refusal before it keeps the handler,
// so a refused source delivers nothing.
class FakePowerSource final : public AgentPowerEventSourcing {
public:
    void start(Handler handler) override {
        ++starts;
        if (refuse) {
            throw IOKitPowerEventSourceError::registrationFailed(3);
        }
        handler_ = std::move(handler);
    }
    void stop() override { handler_ = nullptr; }
    void emit(AgentPowerEvent event) { handler_(event); }

    bool refuse = false;
    int starts = 0;

private:
    Handler handler_;
};

// Passes the signal number straight to the kept handler, standing in for real signal delivery.
class FakeTerminationSource final : public AgentTerminationEventSourcing {
public:
    void start(Handler handler) override {
        ++starts;
        handler_ = std::move(handler);
    }
    void stop() override { handler_ = nullptr; }
    void signal(int number) { handler_(number); }

    int starts = 0;

private:
    Handler handler_;
};

// Counts termination requests instead of ending the test process.
class CountingTerminator final : public AgentProcessTerminating {
public:
    void terminateProcess() override { ++terminations; }
    int terminations = 0;
};

class LifecycleTest : public ::testing::Test {
protected:
    std::shared_ptr<AgentLifecycleEventCoordinator>
    coordinator(std::shared_ptr<AgentLifecycleRuntime> runtime) {
        // Built on the test's own loop, so nothing runs until driver_.settle() drives it.
        return makeAgentLifecycle(driver_.io.get_executor(), std::move(runtime),
                                  AgentLifecycleParts{.powerSource = power_,
                                                      .terminationSource = termination_,
                                                      .scheduler = nullptr,
                                                      .processTerminator = terminator_});
    }

    ActorDriver driver_;
    std::shared_ptr<RecordingLifecycleRuntime> runtime_ = std::make_shared<RecordingLifecycleRuntime>();
    std::shared_ptr<FakePowerSource> power_ = std::make_shared<FakePowerSource>();
    std::shared_ptr<FakeTerminationSource> termination_ = std::make_shared<FakeTerminationSource>();
    std::shared_ptr<CountingTerminator> terminator_ = std::make_shared<CountingTerminator>();
};

// Calling start twice returns the same status and starts each source only once.
TEST_F(LifecycleTest, StartsOnceAndThenStartsMonitoring) {
    const auto lifecycle = coordinator(runtime_);
    EXPECT_EQ(lifecycle->start(), AgentLifecycleStartupStatus::ready);
    EXPECT_EQ(lifecycle->start(), AgentLifecycleStartupStatus::ready);
    EXPECT_EQ(power_->starts, 1);
    EXPECT_EQ(termination_->starts, 1);
    // start only schedules the runtime calls; they appear once the loop is settled, power
    // monitoring first and the lifecycle start second.
    EXPECT_TRUE(runtime_->calls.empty()) << "the start-up is scheduled, not run in place";
    driver_.settle();
    EXPECT_EQ(runtime_->calls,
              (std::vector<std::string>{"powerEventMonitoringStarted", "startForLifecycle"}));

    // Without power events, monitoring starts all the same.
    power_ = std::make_shared<FakePowerSource>();
    power_->refuse = true;
    runtime_->calls.clear();
    const auto withoutPowerEvents = coordinator(runtime_);
    EXPECT_EQ(withoutPowerEvents->start(), AgentLifecycleStartupStatus::powerEventsUnavailable);
    EXPECT_EQ(withoutPowerEvents->start(), AgentLifecycleStartupStatus::powerEventsUnavailable);
    // The second start does not retry the refused registration.
    EXPECT_EQ(power_->starts, 1);
    driver_.settle();
    EXPECT_EQ(runtime_->calls,
              (std::vector<std::string>{"powerEventMonitoringUnavailable", "startForLifecycle"}));
}

// Sleep, wake and termination queue in arrival order, and none starts before the previous one
// ends.
TEST_F(LifecycleTest, EventsRunOneAtATimeInArrivalOrderAndOnlyTheFirstTerminationCounts) {
    const auto lifecycle = coordinator(runtime_);
    lifecycle->start();
    driver_.settle();
    runtime_->calls.clear();

    // Holding the sleep keeps the wake and the SIGTERM queued behind it until the test releases
    // the sleep.
    runtime_->held.holdNext("prepareForSleep");
    power_->emit(AgentPowerEvent::willSleep);
    power_->emit(AgentPowerEvent::didWake);
    termination_->signal(SIGTERM);
    driver_.settle();
    EXPECT_EQ(runtime_->calls, std::vector<std::string>{"prepareForSleep"})
        << "the sleep waits, the rest too";

    // Once released, the wake and then the shutdown run, and the process is asked to end exactly
    // once.
    runtime_->held.releaseOldest();
    driver_.settle();
    EXPECT_EQ(runtime_->calls, (std::vector<std::string>{"prepareForSleep", "didWake", "shutdown"}));
    EXPECT_EQ(terminator_->terminations, 1);

    // Later signals, SIGINT as well, cause neither another shutdown nor another termination.
    termination_->signal(SIGTERM);
    termination_->signal(SIGINT);
    driver_.settle();
    EXPECT_EQ(runtime_->calls.size(), 3u);
    EXPECT_EQ(terminator_->terminations, 1);
}

TEST_F(LifecycleTest, EventsReachNoHandlerOnceTheCoordinatorIsGone) {
    auto lifecycle = coordinator(runtime_);
    lifecycle->start();
    driver_.settle();
    // After the last reference to the coordinator is dropped, events from both sources must reach
    // neither the runtime nor the terminator.
    lifecycle.reset();
    power_->emit(AgentPowerEvent::willSleep);
    termination_->signal(SIGTERM);
    driver_.settle();
    EXPECT_EQ(runtime_->calls,
              (std::vector<std::string>{"powerEventMonitoringStarted", "startForLifecycle"}));
    EXPECT_EQ(terminator_->terminations, 0);
}

// The real runtime behind a power source that cannot register: it samples, and the certified cell is not
// controllable.
class LifecycleWithRuntimeTest : public AgentRuntimeFixture {};

// Uses the fixture's real runtime in place of the recorder, so the checks fall on its sampling,
// its log and the capability it publishes.
TEST_F(LifecycleWithRuntimeTest, AFailedPowerRegistrationStillStartsMonitoringWithoutFanControl) {
    makeRuntime();
    auto power = std::make_shared<FakePowerSource>();
    power->refuse = true;
    const auto lifecycle =
        makeAgentLifecycle(driver_.io.get_executor(), runtime_,
                           AgentLifecycleParts{.powerSource = power,
                                               .terminationSource = std::make_shared<FakeTerminationSource>(),
                                               .scheduler = nullptr,
                                               .processTerminator = std::make_shared<CountingTerminator>()});
    EXPECT_EQ(lifecycle->start(), AgentLifecycleStartupStatus::powerEventsUnavailable);
    driver_.settle();
    // Sampling runs, and the first pass is published, even though the power events could not be
    // registered.
    EXPECT_TRUE(state().sampling);
    EXPECT_EQ(log_->count("agent.power_events_unavailable"), 1u);
    EXPECT_EQ(log_->count("agent.monitoring_start"), 1u);
    ASSERT_TRUE(latest()) << "the first pass ran";
    // Without sleep and wake events the certified cell is degraded, so no fan control can begin.
    EXPECT_EQ(latest()->capability().cooling,
              CoolingCapability::degraded("Sleep/wake monitoring is unavailable; fan control is disabled."));
    EXPECT_EQ(latest()->controlState()->phase(), CoolingControlPhase::degraded);
}

// The power source with observers the test hands it: the context the callback gets is the source.
TEST(IOKitPowerEventSourceTest, DeliversSleepAndWakeOnlyWhileStarted) {
    std::vector<void*> contexts;
    int destroyed = 0;
    std::optional<IOKitPowerEventSourceError> refusal;
    // The first function creates an observer for the given context and the second destroys it;
    // both are the test's, so no system registration takes place.
    IOKitPowerEventSource source(
        [&](void* context) -> IOKitPowerEventSource::ObserverHandle {
            if (refusal) {
                throw *refusal;
            }
            contexts.push_back(context);
            return std::make_shared<int>(0);
        },
        [&](const IOKitPowerEventSource::ObserverHandle&) { ++destroyed; });
    std::vector<AgentPowerEvent> events;
    const auto record = [&events](AgentPowerEvent event) { events.push_back(event); };

    // With a refusal set, start must pass the registration error through to its caller.
    refusal = IOKitPowerEventSourceError::registrationFailed(3);
    try {
        source.start(record);
        ADD_FAILURE() << "a refused registration throws";
    } catch (const IOKitPowerEventSourceError& error) {
        EXPECT_EQ(error, IOKitPowerEventSourceError::registrationFailed(3));
    }
    // An event sent after the refusal is dropped, because the failed start kept no handler.
    IOKitPowerEventSource::receiveSystemPowerEvent(&source, OV_POWER_EVENT_WILL_SLEEP);
    EXPECT_TRUE(events.empty()) << "no handler kept after a refusal";

    refusal.reset();
    source.start(record);
    ASSERT_EQ(contexts, std::vector<void*>{&source});
    // Of the five raw kinds, only two produce events, willSleep and then didWake; the rest are
    // ignored.
    for (const std::int32_t kind : {1, 0, 3, 2, -1}) {
        IOKitPowerEventSource::receiveSystemPowerEvent(&source, kind);
    }
    // An event with a null context is ignored.
    IOKitPowerEventSource::receiveSystemPowerEvent(nullptr, 1);
    EXPECT_EQ(events, (std::vector<AgentPowerEvent>{AgentPowerEvent::willSleep, AgentPowerEvent::didWake}));
    // A second start while the source is running throws alreadyStarted and keeps the first
    // registration.
    try {
        source.start(record);
        ADD_FAILURE() << "a second start throws";
    } catch (const IOKitPowerEventSourceError& error) {
        EXPECT_EQ(error, IOKitPowerEventSourceError::alreadyStarted());
    }

    // stop destroys the observer once; an event after it is dropped, and a second stop destroys
    // nothing more.
    source.stop();
    EXPECT_EQ(destroyed, 1);
    IOKitPowerEventSource::receiveSystemPowerEvent(&source, OV_POWER_EVENT_WILL_SLEEP);
    EXPECT_EQ(events.size(), 2u) << "an event after stop() is dropped";
    source.stop();
    EXPECT_EQ(destroyed, 1);
}

// The bridge's observer on the device's power channel, watched on a loop this thread runs.
class DevicePowerEventsTest : public BridgeTest {
protected:
    // Points the system bus at a path where no bus listens, so only the device can supply power
    // events.
    void SetUp() override {
        BridgeTest::SetUp();
        // Without the device nothing else registers: no system bus is there.
        environment_.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_.path() / "no-bus").string());
    }
    // Runs the loop until the handler saw `count` events (a guard against a hang, not a timing).
    bool waitForEvents(std::size_t count) {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (events_.size() < count) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            // restart lets run_one_for run again after an earlier return stopped the loop; the
            // work guard keeps it from running out of work between events.
            loop_.restart();
            loop_.run_one_for(20ms);
        }
        return true;
    }

    asio::io_context loop_;
    asio::executor_work_guard<asio::io_context::executor_type> work_{loop_.get_executor()};
    std::vector<AgentPowerEvent> events_;
};

TEST_F(DevicePowerEventsTest, SleepIsAcknowledgedOnceScheduledAndTheChannelIsJoinedAgainAfterARestart) {
    startDevice();
    // The source is driven by the test's own loop, so its events arrive only while waitForEvents
    // or poll runs that loop.
    IOKitPowerEventSource source(loop_.get_executor(), 5ms);
    source.start([this](AgentPowerEvent event) { events_.push_back(event); });

    model_->sleep();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events_, std::vector<AgentPowerEvent>{AgentPowerEvent::willSleep});
    model_->wake();
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events_[1], AgentPowerEvent::didWake);
    // The acknowledgement went out when the handler returned; a round trip on another connection comes
    // after the device read it.
    std::int32_t thermalState = 0;
    // This call makes a round trip on another connection, which ends only after the device has
    // read the earlier acknowledgement, so the check below cannot miss it.
    ASSERT_EQ(ov_read_thermal_state(&thermalState), 0);
    EXPECT_EQ(server_->acknowledgements(), std::vector<std::string>{"allow-power-change 1"});

    // The device goes away and comes back: the source registers again and hears it.
    stopDevice();
    // Polling lets the source notice the lost connection before the device starts again.
    loop_.restart();
    loop_.poll();
    startDevice();
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    // Waits until the source has subscribed to the restarted device; a sleep sent before that
    // would be missed.
    while (server_->subscriberCount() == 0 && std::chrono::steady_clock::now() < giveUp) {
        loop_.restart();
        loop_.run_one_for(20ms);
    }
    ASSERT_EQ(server_->subscriberCount(), 1u);
    model_->sleep();
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events_[2], AgentPowerEvent::willSleep);

    // After stop, the wake reaches no handler, and the count stays at three.
    source.stop();
    model_->wake();
    loop_.restart();
    loop_.poll();
    EXPECT_EQ(events_.size(), 3u);
}

// The agent's termination as the program composes it, in a process of its own: SIGTERM, the runtime's
// shutdown, then the end with status 0, while another thread still runs and without exit handlers.
TEST(AgentTerminationTest, SigtermEndsTheProcessWithStatusZeroAfterShutdown) {
    // The child writes marks into this pipe: "s" for the shutdown and "x" if an exit handler ran.
    int marks[2];
    ASSERT_EQ(::pipe2(marks, O_CLOEXEC), 0);
    // The termination runs in a forked child, so ending the process does not end the test.
    const pid_t child = ::fork();
    if (child == 0) {
        // Static so that the capture-free lambdas below, one of them given to atexit as a plain
        // function pointer, can still use the descriptor.
        static int markFd = marks[1];
        std::atexit([] { [[maybe_unused]] auto ignored = ::write(markFd, "x", 1); });
        class ShutdownMark final : public AgentLifecycleRuntime {
        public:
            asio::awaitable<void> prepareForSleep() override { co_return; }
            asio::awaitable<void> didWake() override { co_return; }
            asio::awaitable<void> powerEventMonitoringStarted() override { co_return; }
            asio::awaitable<void> startForLifecycle() override { co_return; }
            asio::awaitable<void> shutdown() override {
                [[maybe_unused]] auto ignored = ::write(markFd, "s", 1);
                co_return;
            }
            asio::awaitable<void> powerEventMonitoringUnavailable() override { co_return; }
        };
        asio::io_context mainLoop;
        // Only the power source is supplied; the termination source, scheduler and terminator are
        // whatever the composition uses by default.
        auto lifecycle =
            makeAgentLifecycle(mainLoop.get_executor(), std::make_shared<ShutdownMark>(),
                               AgentLifecycleParts{.powerSource = std::make_shared<FakePowerSource>()});
        lifecycle->start();
        // A thread that would still be running when static objects were destroyed.
        std::thread([] {
            for (;;) {
                ::pause();
            }
        }).detach();
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        // The loop handles the two signals raised above; the child is expected to end from within
        // it.
        mainLoop.run();
        ::_exit(7); // never reached: the loop always has the signals to wait for
    }
    ::close(marks[1]);
    // A guard against a child that never ends.
    const auto ended = waitForChild(child);
    ASSERT_TRUE(ended) << "the child never ended";
    const int status = *ended;
    // The child must end by exit, not by a signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string written;
    char byte = 0;
    // Reads until end of file, which comes once the child has ended, since the parent closed its
    // own write end.
    while (::read(marks[0], &byte, 1) == 1) {
        written.push_back(byte);
    }
    ::close(marks[0]);
    // Exactly one "s" and no "x": the shutdown ran once and no exit handler ran.
    EXPECT_EQ(written, "s") << "shut down once, and no exit handler ran";
}

} // namespace
} // namespace orvella::test
