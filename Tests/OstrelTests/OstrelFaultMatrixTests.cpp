// Every fault the device can throw at the helper, at every moment the helper may meet it: the fans are
// back with the system within a bound each row states, the helper still serves, and its log tells what
// happened. Each cell has its own device, helper and agents in a sandbox of its own; cells run side by
// side, since most of their time is spent waiting on leases, retry pauses and the 2 s reply limit.
//
// Cells that cannot occur: the system taking the fans back while they are being taken (phase acquire).
// Until the acquisition has ended the fans are the system's; a take-back before it changes nothing, and one
// in its middle is what the acquisition's own read-backs meet, which the session's tests cover.
#include "EndToEndSupport.hpp"

#include <AgentHelperIPC/AgentHelperHealthSnapshot.hpp>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace orvella::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class Phase {
    // The agent's first update takes the fans; the fault meets its first write (force-test on).
    acquire,
    // A session holds the fans; the fault meets the agent's next update.
    update,
    // A silent agent's 2 s lease runs out; the fault meets the restoration.
    leaseExpiry,
    // A session holds the fans and its agent dies; the fault meets the restoration.
    connectionLost,
    // A 2 s lease ran out and its restoration failed; the fault meets the retries.
    retry,
    // A session holds the fans and the helper gets SIGTERM; the fault meets its one restoration.
    termination,
    // The helper was killed holding the fans and starts again; the fault meets its first calls.
    startup,
};

enum class Fault {
    // The controller acts on a call but its reply is lost with the connection (transport drop-reply).
    replyDropped,
    // The reply of a call comes 3 s late, after the helper gave up on it (transport delay 3000).
    replyLate,
    // The connection is cut before the call reaches the controller (transport drop).
    connectionCut,
    // The device program is killed and started again on the same sockets; it starts afresh, with the fans
    // in automatic mode.
    deviceRestarted,
    // The firmware refuses a write: not writable (result 0x86).
    writeRefused,
    // The system takes both fans back (takeback).
    takenBack,
};

// What the helper can do once the fans are back: take them again, or only monitor, since the Mac16,5's
// fan profile is reported only when the start-up probe and the start-up recovery both found the fans with
// the system.
enum class Afterwards { controls, monitorsOnly };

// The parts a bound is made of.
constexpr milliseconds lease = 2s;       // the shortest lease the helper grants
constexpr milliseconds poll = 250ms;     // the lease timer's period
constexpr milliseconds replyLimit = 2s;  // a controller call left unanswered this long fails
constexpr milliseconds firstRetry = 1s;  // the pause before the first retry of a failed restoration
constexpr milliseconds secondRetry = 2s; // and before the second
constexpr milliseconds checks = 5s;      // a restoration that never sees the system: six checks 1 s apart
constexpr milliseconds settling = 1s;    // the restoring writes and the check that sees them
constexpr milliseconds acquisition = 3s; // taking the fans: 0.5 s settle, at most one 2 s tachometer pause
// Added to every bound: a shared machine, sanitizers, cells side by side.
constexpr milliseconds slack = 5s;

struct Row {
    Phase phase;
    Fault fault;
    // From the phase's event (the update sent, the lease started, the agent killed, the helper started...)
    // until the fans are with the system again.
    milliseconds bound;
    // Events the helper logs, in this order among others: "event key=value ...". Every error or critical
    // event it logs must be one of them.
    std::vector<std::string> log;
    Afterwards afterwards = Afterwards::controls;
};

const std::string applyFailedIO =
    "helper.control_apply_failed reason=ioFailure restoration=apple_ownership_verified";
const std::string applyFailedOwnership =
    "helper.control_apply_failed reason=ownershipLost restoration=apple_ownership_verified";
const std::string expiryUnverified =
    "helper.lease_expiry_restore_unverified restoration=hardware_fault_appleOwnershipUnverified";
const std::string lostUnverified = "helper.restore_result outcome=hardware_fault_appleOwnershipUnverified";
const std::string lostRestored = "helper.restore_result outcome=apple_ownership_verified";
const std::string retryFailedOnce = "helper.restore_retry_failed attempt=1";
const std::string retrySucceededFirst = "helper.restore_retry_succeeded attempt=1";
const std::string retrySucceededSecond = "helper.restore_retry_succeeded attempt=2";
const std::string terminationFault = "helper.termination_restore outcome=hardware_fault";
const std::string terminationRestored = "helper.termination_restore outcome=apple_ownership_verified";
const std::string startupRestored = "helper.startup_recovery outcome=restored_apple_ownership";
const std::string startupReady = "helper.startup_recovery outcome=ready";
const std::string startupUnverified =
    "helper.startup_recovery outcome=recovery_fault_appleOwnershipUnverified";

std::vector<Row> matrix() {
    using enum Phase;
    using enum Fault;
    using enum Afterwards;
    const std::vector<std::string> released{"helper.session_acquired",
                                            "helper.release_result outcome=restored"};
    return {
        // The failed acquisition restores in the same call, on a fresh connection.
        {acquire, replyDropped, settling, {applyFailedIO}},
        {acquire, replyLate, replyLimit + settling, {applyFailedIO}},
        {acquire, connectionCut, settling, {applyFailedIO}},
        {acquire, deviceRestarted, acquisition + settling, released},
        {acquire, writeRefused, settling, {applyFailedIO}},

        // The failed update restores in the same call; a device started afresh, or a system that took the
        // fans back, is an ownership lost.
        {update, replyDropped, settling, {applyFailedIO}},
        {update, replyLate, replyLimit + settling, {applyFailedIO}},
        {update, connectionCut, settling, {applyFailedIO}},
        {update, deviceRestarted, settling, {applyFailedOwnership}},
        {update, writeRefused, settling, {applyFailedIO}},
        {update, takenBack, settling, {applyFailedOwnership}},

        // The restoration at expiry fails; the first retry reaches the device.
        {leaseExpiry,
         replyDropped,
         lease + poll + firstRetry + settling,
         {expiryUnverified, retrySucceededFirst}},
        {leaseExpiry,
         replyLate,
         lease + poll + replyLimit + firstRetry + settling,
         {expiryUnverified, retrySucceededFirst}},
        {leaseExpiry,
         connectionCut,
         lease + poll + firstRetry + settling,
         {expiryUnverified, retrySucceededFirst}},
        {leaseExpiry, deviceRestarted, lease + poll + settling, {}},
        {leaseExpiry,
         writeRefused,
         lease + poll + checks + firstRetry + settling,
         {expiryUnverified, retrySucceededFirst}},
        {leaseExpiry, takenBack, lease + poll + settling, {}},

        // Well before the 50.4 s lease: the lost connection restores, or its first retry does.
        {connectionLost, replyDropped, firstRetry + settling, {lostUnverified, retrySucceededFirst}},
        {connectionLost,
         replyLate,
         replyLimit + firstRetry + settling,
         {lostUnverified, retrySucceededFirst}},
        {connectionLost, connectionCut, firstRetry + settling, {lostUnverified, retrySucceededFirst}},
        {connectionLost, deviceRestarted, settling, {lostRestored}},
        {connectionLost, writeRefused, checks + firstRetry + settling, {lostUnverified, retrySucceededFirst}},
        {connectionLost, takenBack, settling, {lostRestored}},

        // The first retry meets the fault, the second reaches the device. The restart comes while the device
        // is down through the first retry; the take-back while the restoration is ignored through it.
        {retry,
         replyDropped,
         lease + poll + firstRetry + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},
        {retry,
         replyLate,
         lease + poll + firstRetry + replyLimit + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},
        {retry,
         connectionCut,
         lease + poll + firstRetry + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},
        {retry,
         deviceRestarted,
         lease + poll + firstRetry + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},
        {retry,
         writeRefused,
         lease + poll + firstRetry + checks + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},
        {retry,
         takenBack,
         lease + poll + checks + firstRetry + checks + secondRetry + settling,
         {expiryUnverified, retryFailedOnce, retrySucceededSecond}},

        // One restoration, then exit: 1 when it failed, and the next start (which the service manager makes
        // after a failure) hands the fans back before it listens; the bound runs from that start. After a
        // clean exit the next start finds nothing to do.
        {termination, replyDropped, settling, {terminationFault, startupRestored}},
        {termination, replyLate, settling, {terminationFault, startupRestored}},
        {termination, connectionCut, settling, {terminationFault, startupRestored}},
        {termination, deviceRestarted, settling, {terminationRestored, startupReady}},
        {termination, writeRefused, settling, {terminationFault, startupRestored}},
        {termination, takenBack, settling, {terminationRestored, startupReady}},

        // The fault meets the start-up probe, which then cannot vouch for the fans; the recovery after it
        // reaches the device. A refused restoring write leaves the recovery to the first retry.
        {startup, replyDropped, settling, {startupRestored}, monitorsOnly},
        {startup, replyLate, replyLimit + settling, {startupRestored}, monitorsOnly},
        {startup, connectionCut, settling, {startupRestored}, monitorsOnly},
        {startup, deviceRestarted, settling, {startupRestored}},
        {startup,
         writeRefused,
         checks + firstRetry + settling,
         {startupUnverified, retrySucceededFirst},
         monitorsOnly},
        {startup, takenBack, settling, {startupRestored}},
    };
}

std::string_view name(Phase phase) {
    static constexpr std::array names{"acquire", "update",      "leaseExpiry", "connectionLost",
                                      "retry",   "termination", "startup"};
    return names[static_cast<std::size_t>(phase)];
}

std::string_view name(Fault fault) {
    static constexpr std::array names{"replyDropped",    "replyLate",    "connectionCut",
                                      "deviceRestarted", "writeRefused", "takenBack"};
    return names[static_cast<std::size_t>(fault)];
}

// The device's control line for a fault that acts on one call: the phase's first write when it takes or
// drives the fans, otherwise whichever call comes first; a refused write is the one that matters most.
std::string faultLine(Fault fault, Phase phase) {
    const std::string calls = phase == Phase::acquire ? " Ftst write" : "";
    switch (fault) {
    case Fault::replyDropped:
        return "fault transport drop-reply" + calls + " times 1";
    case Fault::replyLate:
        return "fault transport delay 3000" + calls + " times 1";
    case Fault::connectionCut:
        return "fault transport drop" + calls + " times 1";
    case Fault::writeRefused:
        return phase == Phase::update ? "fault result F0Tg write 0x86 times 1"
                                      : "fault result Ftst write 0x86 times 1";
    default:
        return {};
    }
}

// Does `event` say what `expected` says: the same event, and each key=value of it?
bool tells(const HelperLogEvent& event, const std::string& expected) {
    std::istringstream words{expected};
    std::string word;
    words >> word;
    if (event.event != word) {
        return false;
    }
    while (words >> word) {
        const auto equals = word.find('=');
        const auto value = event.metadata.find(word.substr(0, equals));
        if (value == event.metadata.end() || value->second != word.substr(equals + 1)) {
            return false;
        }
    }
    return true;
}

// Runs one cell, and tells what went wrong in it.
class Cell {
public:
    explicit Cell(const Row& row) : row_(row) {}

    std::vector<std::string> run() {
        try {
            sandbox_.startDevice(setup);
            helper_ = sandbox_.startHelper();
            enterPhase();
            expectFansBack();
            expectLog();
            expectServing();
            expectErrorsTold();
        } catch (const std::exception& error) {
            problems_.push_back(std::string{"stopped: "} + error.what());
        }
        return problems_;
    }

private:
    // The fans spin up already when they are taken (a warm die, slowed rotors), so that the first look at the
    // tachometers sees them moving and taking them fits in the shortest lease.
    inline static const std::vector<std::string> setup{"temperature 60", "fault tachometer-slow * 100"};

    void problem(const std::string& text) { problems_.push_back(text); }

    void expect(const std::string& what, const std::string& actual, const std::string& expected) {
        if (actual != expected) {
            problem(what + ": \"" + actual + "\", expected \"" + expected + "\"");
        }
    }

    void inject() {
        if (const auto line = faultLine(row_.fault, row_.phase); !line.empty()) {
            sandbox_.device().request(line);
        } else if (row_.fault == Fault::deviceRestarted) {
            sandbox_.restartDevice();
        } else if (row_.fault == Fault::takenBack) {
            sandbox_.device().request("takeback");
        }
    }

    // An agent that holds the fans under a session with this lease. On a starved machine taking the fans
    // may outlast the shortest lease, which the helper then ends at once, handing them back: that is tried
    // again, since the phases need a session that holds them.
    std::unique_ptr<TestAgent> holding(std::uint64_t leaseNanoseconds) {
        auto agent = sandbox_.startAgent();
        std::string applied;
        for (int attempt = 0; attempt < 3 && applied.rfind("applied", 0) != 0; ++attempt) {
            expect("acquire", agent->acquire(leaseNanoseconds), "acquired");
            applied = agent->update(firstDemand);
            if (applied.rfind("expired_during_io", 0) != 0) {
                break;
            }
        }
        if (applied != "applied" || !sandbox_.device().fansManual()) {
            throw std::runtime_error("the fans could not be taken: " + applied);
        }
        return agent;
    }

    void waitForLog(const std::string& expected) {
        if (!eventually(
                [&] {
                    const auto events = sandbox_.events();
                    return std::any_of(events.begin(), events.end(),
                                       [&](const HelperLogEvent& event) { return tells(event, expected); });
                },
                reportGuard)) {
            throw std::runtime_error("the helper never logged " + expected);
        }
    }

    void enterPhase() {
        switch (row_.phase) {
        case Phase::acquire: {
            agent_ = sandbox_.startAgent();
            inject();
            expect("acquire", agent_->acquire(), "acquired");
            trigger_ = Clock::now();
            if (agent_->update(firstDemand) == "applied") {
                agent_->release();
            }
            break;
        }
        case Phase::update:
            agent_ = holding(productionLeaseNanoseconds);
            inject();
            trigger_ = Clock::now();
            agent_->update(secondDemand);
            break;
        case Phase::leaseExpiry:
            agent_ = holding(shortestLeaseNanoseconds);
            trigger_ = Clock::now();
            inject();
            break;
        case Phase::connectionLost:
            agent_ = holding(productionLeaseNanoseconds);
            inject();
            trigger_ = Clock::now();
            agent_->process().signal(SIGKILL);
            break;
        case Phase::retry:
            enterRetry();
            break;
        case Phase::termination:
            enterTermination();
            break;
        case Phase::startup:
            agent_ = holding(productionLeaseNanoseconds);
            helper_->signal(SIGKILL);
            helper_->wait(reportGuard);
            agent_.reset();
            if (!sandbox_.device().fansManual()) {
                problem("the killed helper's fans were not left manual");
            }
            inject();
            trigger_ = Clock::now();
            helper_ = sandbox_.startHelper();
            break;
        }
    }

    // The restoration at the end of the lease fails first: a one-time refused call, a device that is down,
    // or a restoration the device ignores; the fault then meets the first retry.
    void enterRetry() {
        agent_ = holding(shortestLeaseNanoseconds);
        trigger_ = Clock::now();
        switch (row_.fault) {
        case Fault::deviceRestarted:
            sandbox_.stopDevice();
            waitForLog(retryFailedOnce);
            sandbox_.restartDevice();
            break;
        case Fault::takenBack:
            sandbox_.device().request("fault restoration ignored");
            waitForLog(retryFailedOnce);
            inject();
            break;
        default:
            // Transport faults act in the order they were added, so this one meets the expiry's first call.
            sandbox_.device().request("fault transport return-code 0xE00002BC times 1");
            inject();
            break;
        }
    }

    void enterTermination() {
        agent_ = holding(productionLeaseNanoseconds);
        inject();
        trigger_ = Clock::now();
        helper_->signal(SIGTERM);
        const auto status = statusText(helper_->wait(reportGuard));
        const auto events = sandbox_.eventsOf(helper_->pid());
        const auto outcome = events.empty() || !events.back().metadata.contains("outcome")
                                 ? std::string{}
                                 : events.back().metadata.at("outcome");
        // The exit status follows from what the restoration achieved.
        expect("exit", status, outcome == "apple_ownership_verified" ? "exit 0" : "exit 1");
        if (status != "exit 0") {
            trigger_ = Clock::now();
        }
        agent_.reset();
        helper_ = sandbox_.startHelper();
    }

    void expectFansBack() {
        const auto left =
            row_.bound + slack - std::chrono::duration_cast<milliseconds>(Clock::now() - trigger_);
        if (!eventually([&] { return sandbox_.device().fansAutomatic(); }, std::max(left, milliseconds{0}))) {
            problem("the fans were not with the system within " + std::to_string(row_.bound.count()) +
                    " ms (+ " + std::to_string(slack.count()) + " ms slack)");
        }
    }

    // The expected events, in order among the others; the last ones may follow the fans by a moment.
    void expectLog() {
        std::size_t found = 0;
        eventually(
            [&] {
                found = 0;
                for (const auto& event : sandbox_.events()) {
                    if (found < row_.log.size() && tells(event, row_.log[found])) {
                        ++found;
                    }
                }
                return found == row_.log.size();
            },
            10s);
        if (found < row_.log.size()) {
            problem("the log does not tell \"" + row_.log[found] + "\" (" + std::to_string(found) + " of " +
                    std::to_string(row_.log.size()) + " found in order)");
        }
    }

    // Still serving, with its fans: a health request that finds the session of the phase ended, then, when
    // the helper controls the fans, a whole session. It is the phase's agent when that one still has its
    // connection: the session's ownership is that connection's until it closes.
    void expectServing() {
        // A fault for one call that is still there never met one: the cell would prove nothing.
        std::istringstream faults{sandbox_.device().request("faults")};
        for (std::string fault; std::getline(faults, fault);) {
            if (fault.find(" times ") != std::string::npos) {
                problem("the fault never met a call: " + fault);
            }
        }
        sandbox_.device().request("fault clear");
        for (const auto& line : setup) {
            sandbox_.device().request(line);
        }
        if (!helper_->running()) {
            problem("the helper is not running: " + statusText(helper_->wait(0ms)));
            return;
        }
        std::unique_ptr<TestAgent> fresh;
        TestAgent& agent = agent_ && agent_->process().running() ? *agent_ : *(fresh = sandbox_.startAgent());
        const auto profile = row_.afterwards == Afterwards::controls ? AgentHelperAdapterProfile::mac165FanV1
                                                                     : AgentHelperAdapterProfile::unavailable;
        const auto expected = "health " + std::to_string(rawValue(AgentHelperHealthState::appleOwned)) + " " +
                              std::to_string(rawValue(profile));
        std::string health;
        eventually(
            [&] {
                health = agent.health();
                return health == expected;
            },
            row_.bound + slack);
        expect("health", health, expected);
        if (row_.afterwards == Afterwards::monitorsOnly) {
            expect("acquire afterwards", agent.acquire(), "rejected helperNotAppleOwned");
            return;
        }
        expect("acquire afterwards", agent.acquire(), "acquired");
        expect("update afterwards", agent.update(firstDemand), "applied");
        expect("release afterwards", agent.release(), "restored apple_ownership_verified");
        if (!sandbox_.device().fansAutomatic()) {
            problem("the fans were not with the system after the last release");
        }
    }

    void expectErrorsTold() {
        for (const auto& event : sandbox_.events()) {
            if ((event.level == "error" || event.level == "critical") &&
                std::none_of(row_.log.begin(), row_.log.end(),
                             [&](const std::string& expected) { return tells(event, expected); })) {
                problem("the log tells what the row does not: " + event.level + " " + event.text());
            }
        }
    }

    const Row& row_;
    Sandbox sandbox_;
    std::unique_ptr<ChildProcess> helper_;
    std::unique_ptr<TestAgent> agent_;
    Clock::time_point trigger_ = Clock::now();
    std::vector<std::string> problems_;
};

// Cells mostly wait; this many at once keep a 2-core machine far from busy.
constexpr std::size_t cellsAtOnce = 10;

TEST(OstrelFaultMatrixTest, EveryDeviceFaultAtEveryPhaseEndsWithTheFansBackAndTheHelperServing) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the helper's socket folder and the fan controller's writes belong to root";
    }
    auto rows = matrix();
    // The longest first, so that the last cells to start are short ones.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bound > b.bound; });
    std::vector<std::vector<std::string>> problems(rows.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t worker = 0; worker < cellsAtOnce; ++worker) {
        workers.emplace_back([&] {
            for (auto index = next++; index < rows.size(); index = next++) {
                problems[index] = Cell(rows[index]).run();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        std::string told;
        for (const auto& text : problems[index]) {
            told += "\n  " + text;
        }
        EXPECT_TRUE(problems[index].empty())
            << name(rows[index].phase) << " x " << name(rows[index].fault) << ":" << told;
    }
}

} // namespace
} // namespace orvella::test
