// The app as the agent's end-to-end tests play it: a program carrying the app's identity note, installed
// into the bundle beside the programs and run as the agent's user, that talks to the agent through the
// app's own client. One request a line on standard input, one line of answer on standard output:
//
//   dashboard <limit>   revision=<n> cooling=<capability> phase=<phase> helper=<status> preference=<n>
//                       temperatures=<n> fans=<n> processes=<n> history=<n>
//   passes <limit>      the cooling history, oldest first: <monotonic ns>/<phase> ...
//   cool-now <seconds>  accepted phase=<phase> | rejected <reason> phase=<phase>   (at the current revision)
//   health              <state> revision=<n>
//
// A request that fails answers "error <what>". It ends when its input does.
#include <AppAgentIPC/AgentXPCClient.hpp>
#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingControlState.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Platform/UUID/UUID.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace orvella {
namespace {

std::string capabilityText(const CoolingCapability& capability) {
    struct Text {
        std::string operator()(const CoolingCapability::MonitoringOnly& c) const {
            return "monitoringOnly:" + std::string{rawValue(c.reason)};
        }
        std::string operator()(const CoolingCapability::FanlessConfirmed&) const {
            return "fanlessConfirmed";
        }
        std::string operator()(const CoolingCapability::Controllable& c) const {
            return "controllable:" + c.cellID;
        }
        std::string operator()(const CoolingCapability::Degraded&) const { return "degraded"; }
    };
    return std::visit(Text{}, capability.value);
}

std::string phaseText(const std::optional<CoolingControlState>& state) {
    return state ? std::string{rawValue(state->phase())} : std::string{"none"};
}

class App {
public:
    App() : connections_(io_), client_(AgentXPCClient::make(io_.get_executor(), connections_)) {}

    std::string answer(const std::string& line) {
        std::istringstream words{line};
        std::string request;
        std::int64_t number = 0;
        words >> request >> number;
        try {
            if (request == "dashboard") {
                return dashboard(number);
            }
            if (request == "passes") {
                return passes(number);
            }
            if (request == "cool-now") {
                return coolNow(number);
            }
            if (request == "health") {
                const auto health = run(client_->health());
                return health.state + " revision=" + std::to_string(health.latestRevision);
            }
            return "error unknown request";
        } catch (const std::exception& error) {
            return std::string{"error "} + error.what();
        }
    }

private:
    // Runs the call on this thread until it has ended. The result travels in an optional: what a spawned
    // coroutine gives back must be constructible without it.
    template <typename T> T run(asio::awaitable<T> call) {
        auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
            co_return std::optional<T>(co_await std::move(inner));
        };
        // A loop that ran out of work once stays stopped until restarted.
        if (io_.stopped()) {
            io_.restart();
        }
        auto result = asio::co_spawn(io_, wrapped(std::move(call)), asio::use_future);
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            io_.run_one();
        }
        return std::move(*result.get());
    }

    std::string dashboard(std::int64_t limit) {
        const auto snapshot = run(client_->fetchDashboard(limit));
        const auto& state = snapshot.controlState();
        std::ostringstream text;
        text << "revision=" << snapshot.revision()
             << " cooling=" << capabilityText(snapshot.capability().cooling) << " phase=" << phaseText(state)
             << " helper=" << (state ? rawValue(state->helperStatus()) : std::string_view{"none"})
             << " preference=" << (state ? state->preferenceRevision() : 0)
             << " temperatures=" << snapshot.host().temperatures.size()
             << " fans=" << snapshot.host().fans.size() << " processes=" << snapshot.processImpacts().size()
             << " history=" << snapshot.history().size();
        return text.str();
    }

    std::string passes(std::int64_t limit) {
        const auto snapshot = run(client_->fetchDashboard(limit));
        std::string text;
        for (const auto& sample : snapshot.coolingHistory()) {
            text += (text.empty() ? "" : " ") + std::to_string(sample.timestamp().rawValue()) + "/" +
                    std::string{rawValue(sample.phase())};
        }
        return text;
    }

    std::string coolNow(std::int64_t seconds) {
        const auto duration = coolNowDurationFromRawValue(static_cast<std::uint16_t>(seconds));
        if (!duration) {
            return "error no such duration";
        }
        const auto current = run(client_->fetchDashboard(0));
        const auto revision = current.controlState() ? current.controlState()->preferenceRevision() : 0;
        const auto result = run(
            client_->submitCoolingIntent(UUID::random(), revision, CoolingIntent::beginCoolNow(*duration)));
        const std::string phase = "phase=" + std::string{rawValue(result.controlState.phase())};
        if (const auto* rejected = std::get_if<CoolingIntentOutcome::Rejected>(&result.outcome.value)) {
            return "rejected " + std::string{rawValue(rejected->reason)} + " " + phase;
        }
        return "accepted " + phase;
    }

    asio::io_context io_;
    UnixSocketConnectionFactory connections_;
    std::shared_ptr<AgentXPCClient> client_;
};

} // namespace
} // namespace orvella

int main() {
    orvella::App app;
    for (std::string line; std::getline(std::cin, line);) {
        std::cout << app.answer(line) << std::endl;
    }
    return 0;
}
