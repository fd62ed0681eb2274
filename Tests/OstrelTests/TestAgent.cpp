// The test program's entry: the tests, or, started with "--agent <user>", an agent that takes on that user
// and does one request to the helper per line of its standard input, answering each with one line:
//
//   acquire <lease ns>  ->  acquired | rejected <reason> | refused <code>
//   update <demand>     ->  applied | raised | duplicate | failed <reason> <restoration> | expired <restoration>
//                           | expired_during_io <restoration> | relinquished <restoration> | rejected <reason>
//   release             ->  restored <restoration> | released | rejected <reason>
//   health              ->  health <state> <adapter profile>
//
// Restorations are told as the helper's log tells them ("apple_ownership_verified", ...). It keeps its
// connection until its input ends, then exits 0.
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <FanControlContracts/HelperControlClientError.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace orvella::test {
namespace {

// Each alternative becomes one fixed word, except a hardware fault, which appends its fault's raw
// value to "hardware_fault_". std::visit needs an overload for every alternative, so a new
// RestorationResult case will not compile until it is named here.
std::string restorationText(const RestorationResult& restoration) {
    struct Text {
        std::string operator()(const RestorationResult::NotRequired&) const { return "not_required"; }
        std::string operator()(const RestorationResult::AppleOwnershipVerified&) const {
            return "apple_ownership_verified";
        }
        std::string operator()(const RestorationResult::AppleOwnershipVerifiedRecordPending&) const {
            return "apple_ownership_verified_record_pending";
        }
        std::string operator()(const RestorationResult::HardwareFault& fault) const {
            return "hardware_fault_" + std::string{rawValue(fault.fault)};
        }
    };
    return std::visit(Text{}, restoration.value);
}

// The three outcomes that carry a restoration append it after a space, giving for example "expired
// apple_ownership_verified". A failed application puts its reason before the restoration.
std::string updateText(const UpdateControlResult& result) {
    struct Text {
        std::string operator()(const UpdateControlResult::Applied&) const { return "applied"; }
        std::string operator()(const UpdateControlResult::Raised&) const { return "raised"; }
        std::string operator()(const UpdateControlResult::Duplicate&) const { return "duplicate"; }
        std::string operator()(const UpdateControlResult::Expired& r) const {
            return "expired " + restorationText(r.restoration);
        }
        std::string operator()(const UpdateControlResult::ExpiredDuringIO& r) const {
            return "expired_during_io " + restorationText(r.restoration);
        }
        std::string operator()(const UpdateControlResult::Relinquished& r) const {
            return "relinquished " + restorationText(r.restoration);
        }
        std::string operator()(const UpdateControlResult::Rejected& r) const {
            return "rejected " + std::string{rawValue(r.reason)};
        }
        std::string operator()(const UpdateControlResult::ApplicationFailed& r) const {
            return "failed " + std::string{rawValue(r.reason)} + " " + restorationText(r.restoration);
        }
    };
    return std::visit(Text{}, result.value);
}

// Agent keeps one io_context, one client and the current session and sequence across all lines.
// Each request runs to its answer before the next line is read.
class Agent {
public:
    // io_ is declared before factory_ and client_, so it exists when both are built from it;
    // reordering those members would hand them an unconstructed context.
    Agent()
        : factory_(std::make_shared<UnixSocketConnectionFactory>(io_)),
          client_(std::make_shared<AgentHelperXPCClient>(
              io_.get_executor(), factory_,
              AgentHelperXPCClientOptions{
                  .connectionSource = AgentHelperConnectionSource{
                      agentHelperServiceName(), "identifier \"tech.larkspan.orvella.helper\""}})) {}

    // The first word picks the request. A missing or unreadable number leaves lease or demand at
    // 0. An unknown verb never reaches the helper, and an empty line answers "unknown " with
    // nothing after it.
    std::string perform(const std::string& line) {
        std::istringstream words{line};
        std::string verb;
        words >> verb;
        if (verb == "acquire") {
            std::uint64_t lease = 0;
            words >> lease;
            return run(acquire(lease));
        }
        if (verb == "update") {
            std::uint16_t demand = 0;
            words >> demand;
            return run(update(demand));
        }
        if (verb == "release") {
            return run(release());
        }
        if (verb == "health") {
            return run(health());
        }
        return "unknown " + verb;
    }

private:
    // Runs the request on this thread until it answers; the connection stays open between requests.
    std::string run(asio::awaitable<std::string> request) {
        std::optional<std::string> answer;
        // The handler writes into answer, which lives in this frame. A HelperControlClientError
        // becomes "refused <code>" and any other exception becomes a bare "refused".
        asio::co_spawn(io_, std::move(request), [&](std::exception_ptr error, std::string text) {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const HelperControlClientError& failure) {
                    text = "refused " + std::to_string(failure.errorCase());
                } catch (...) {
                    text = "refused";
                }
            }
            answer = std::move(text);
        });
        // A previous loop that ran out of work leaves io_ stopped, and run_one would then return 0
        // at once; restart clears that.
        io_.restart();
        // Handlers run one at a time and stop as soon as the answer is set, so leftover work on
        // the kept connection waits for the next request. If no work remains before an answer, the
        // result is "(stopped)".
        while (!answer && io_.run_one() > 0) {
        }
        return answer.value_or("(stopped)");
    }

    // Every call sends fresh random request and client-instance ids. Any result that is neither
    // acquired nor rejected is answered "duplicate".
    asio::awaitable<std::string> acquire(std::uint64_t lease) {
        const auto result =
            co_await client_->acquireSession({RequestID{UUID::random()}, ClientInstanceID{UUID::random()},
                                              LeaseDuration::validatingNanoseconds(lease)});
        if (const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&result.value)) {
            session_ = acquired->grant.sessionID;
            // Resetting to 0 makes the next update send sequence 1, because update pre-increments.
            sequence_ = 0;
            co_return "acquired";
        }
        if (const auto* rejected = std::get_if<SessionAcquisitionResult::Rejected>(&result.value)) {
            co_return "rejected " + std::string{rawValue(rejected->reason)};
        }
        co_return "duplicate";
    }

    asio::awaitable<std::string> update(std::uint16_t demand) {
        // Without an acquired session, a random session id is sent, and the sequence still
        // advances. The reason digest is always 32 bytes of value 7.
        const ControlUpdateRequest request{
            session_.value_or(SessionID{UUID::random()}), ControlSequence::validating(++sequence_),
            NormalizedDemand::validating(demand), ReasonDigest::validating(std::vector<std::uint8_t>(32, 7))};
        co_return updateText(co_await client_->updateControl(request));
    }

    asio::awaitable<std::string> release() {
        // session_ is not cleared afterwards, so a later update or release reuses the released
        // session's id.
        const auto result = co_await client_->releaseSession({session_.value_or(SessionID{UUID::random()})});
        if (const auto* restored = std::get_if<ReleaseSessionResult::Restored>(&result.value)) {
            co_return "restored " + restorationText(restored->restoration);
        }
        if (const auto* rejected = std::get_if<ReleaseSessionResult::Rejected>(&result.value)) {
            co_return "rejected " + std::string{rawValue(rejected->reason)};
        }
        co_return "released";
    }

    // Both the state and the adapter profile are printed as the decimal numbers of their raw
    // values.
    asio::awaitable<std::string> health() {
        const auto health = co_await client_->health();
        co_return "health " + std::to_string(rawValue(health.state)) + " " +
            std::to_string(rawValue(health.adapterProfile));
    }

    asio::io_context io_;
    std::shared_ptr<UnixSocketConnectionFactory> factory_;
    std::shared_ptr<AgentHelperXPCClient> client_;
    std::optional<SessionID> session_;
    std::uint64_t sequence_ = 0;
};

int runAgent(std::string_view user) {
    // The user is read as a decimal uid; text that is not a number makes std::stoul throw.
    const auto uid = static_cast<uid_t>(std::stoul(std::string{user}));
    // Supplementary groups are dropped first, then the gid is set to the same number as the uid,
    // and only then the uid. setgid has to run while still privileged. If any step fails the agent
    // exits 2; if the uid already matches, none of this is done.
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
        return 2;
    }
    Agent agent;
    for (std::string line; std::getline(std::cin, line);) {
        // std::endl flushes, so a parent reading through a pipe gets each answer as soon as it is
        // written.
        std::cout << agent.perform(line) << std::endl;
    }
    return 0;
}

} // namespace
} // namespace orvella::test

int main(int argc, char** argv) {
    // Only exactly two arguments with "--agent" first choose agent mode; any other command line
    // runs the tests.
    if (argc == 3 && std::string_view{argv[1]} == "--agent") {
        return orvella::test::runAgent(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
