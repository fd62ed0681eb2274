// The pieces of the agent's composition that decide on their own: the adaptive model's context key, the
// helper's provisioning status from its health or its failure, and the telemetry store that cannot open.
#include <AgentHelperIPC/AgentHelperProtocol.hpp>
#include <AgentRuntime/AgentCompositionRoot.hpp>
#include <AgentRuntime/LiveHelperProvisioningStatusProvider.hpp>
#include <AgentRuntime/Testing/RecordingEventLog.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <variant>

namespace orvella::test {
namespace {

// The context is the model, a bar, and the first non-empty dot-separated piece of the version, or
// "unknown" when there is none: "..26.0." skips its two empty pieces and gives "Mac16,5|26", while
// "" and "..." both give "Mac16,5|unknown".
TEST(AdaptiveModelContextTest, TheModelAndTheFirstPieceOfTheVersion) {
    struct Case {
        const char* version;
        const char* context;
    };
    for (const auto& c :
         {Case{"15.4", "Mac16,5|15"}, Case{"15.4.1", "Mac16,5|15"}, Case{"", "Mac16,5|unknown"},
          Case{"...", "Mac16,5|unknown"}, Case{".15", "Mac16,5|15"}, Case{"..26.0.", "Mac16,5|26"},
          Case{"6.18.44", "Mac16,5|6"}}) {
        // The version is streamed in quotes so that a failing empty or all-dot case stays readable
        // in the output.
        EXPECT_EQ(AgentCompositionRoot::adaptiveModelContext("Mac16,5", c.version), c.context)
            << '"' << c.version << '"';
    }
}

// Answers every health request with the snapshot, or throws the failure.
class ScriptedHealth final : public AgentHelperHealthProviding {
public:
    using Answer = std::variant<AgentHelperHealthSnapshot, std::exception_ptr>;
    // Holds one answer for the object's whole life, so every call to health gives the same
    // snapshot or the same failure.
    explicit ScriptedHealth(Answer answer) : answer_(std::move(answer)) {}

    // The rethrow sits inside the coroutine body, so the failure is thrown where health is
    // awaited, not where the awaitable is made.
    asio::awaitable<AgentHelperHealthSnapshot> health() override {
        if (const auto* failure = std::get_if<std::exception_ptr>(&answer_)) {
            std::rethrow_exception(*failure);
        }
        co_return std::get<AgentHelperHealthSnapshot>(answer_);
    }

private:
    Answer answer_;
};

// Runs the provider to completion on a private io_context; run returns once the coroutine has
// finished, and get would rethrow anything currentStatus let escape, so each expected status here
// also shows a failure was turned into a status. The provider expects the mac165FanV1 profile.
HelperProvisioningStatus statusFor(ScriptedHealth::Answer answer) {
    asio::io_context io;
    LiveHelperProvisioningStatusProvider provider{std::make_shared<ScriptedHealth>(std::move(answer)),
                                                  AgentHelperAdapterProfile::mac165FanV1};
    auto status = asio::co_spawn(io, provider.currentStatus(), asio::use_future);
    io.run();
    return status.get();
}

// Every snapshot here has an active session and a possible override, so only the state, profile
// and version vary between cases; the defaults match what statusFor's provider expects.
AgentHelperHealthSnapshot health(AgentHelperHealthState state,
                                 AgentHelperAdapterProfile profile = AgentHelperAdapterProfile::mac165FanV1,
                                 AgentHelperProtocolVersion version = AgentHelperProtocolVersion::current) {
    return AgentHelperHealthSnapshot{.protocolVersion = version,
                                     .state = state,
                                     .sessionActive = true,
                                     .overrideMayBeActive = true,
                                     .adapterProfile = profile};
}

TEST(LiveHelperProvisioningStatusTest, EveryStateOfAHelperThatAnswered) {
    using State = AgentHelperHealthState;
    using Status = HelperProvisioningStatus;
    // Three states are faults (recoveryRequired, recoveryRecordPending, hardwareFault); every
    // other state in this table counts as authenticated.
    const std::vector<std::pair<State, Status>> cases{
        {State::appleOwned, Status::authenticated},      {State::recoveryRequired, Status::faulted},
        {State::sessionReserved, Status::authenticated}, {State::arming, Status::authenticated},
        {State::appControlled, Status::authenticated},   {State::restoringApple, Status::authenticated},
        {State::recoveryRecordPending, Status::faulted}, {State::hardwareFault, Status::faulted},
    };
    // Tying the table's size to the list of all states makes a state added without a row fail here
    // instead of going untested.
    ASSERT_EQ(cases.size(), allAgentHelperHealthStates.size());
    // For each state: its expected status, unavailable hardware as notAvailableInBuild, version
    // {2, 3} as faulted even with unavailable hardware, and version {1, 9} with the expected
    // profile as the same status as the current version.
    for (const auto& [state, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(rawValue(state)));
        EXPECT_EQ(statusFor(health(state)), expected);
        // Without fan hardware the helper is not what this build needs, whatever its state.
        EXPECT_EQ(statusFor(health(state, AgentHelperAdapterProfile::unavailable)),
                  Status::notAvailableInBuild);
        // Another major version is a fault before anything else counts; another minor is the codec's.
        EXPECT_EQ(statusFor(health(state, AgentHelperAdapterProfile::unavailable, {2, 3})), Status::faulted);
        EXPECT_EQ(statusFor(health(state, AgentHelperAdapterProfile::mac165FanV1, {1, 9})), expected);
    }
}

TEST(LiveHelperProvisioningStatusTest, AnotherFanHardwareThanExpectedIsAFault) {
    asio::io_context io;
    // The provider expects unavailable hardware while the helper reports the default mac165FanV1,
    // the reverse of the loop above, which gave notAvailableInBuild.
    LiveHelperProvisioningStatusProvider provider{
        std::make_shared<ScriptedHealth>(health(AgentHelperHealthState::appleOwned)),
        AgentHelperAdapterProfile::unavailable};
    auto status = asio::co_spawn(io, provider.currentStatus(), asio::use_future);
    io.run();
    // "unavailable" from the helper is judged first; a profile that merely differs is a fault.
    EXPECT_EQ(status.get(), HelperProvisioningStatus::faulted);
}

TEST(LiveHelperProvisioningStatusTest, AHelperThatCannotBeAskedIsAwaitedOrFaulted) {
    using Error = HelperControlClientError;
    using Status = HelperProvisioningStatus;
    // Interruption, invalidation, an unavailable service and a timeout map to
    // enabledAwaitingAuthentication; every other case of the error maps to faulted.
    const std::vector<std::pair<Error::Case, Status>> cases{
        {Error::connectionInterrupted, Status::enabledAwaitingAuthentication},
        {Error::connectionInvalidated, Status::enabledAwaitingAuthentication},
        {Error::serviceUnavailable, Status::enabledAwaitingAuthentication},
        {Error::authenticationFailed, Status::faulted},
        {Error::protocolMismatch, Status::faulted},
        {Error::requestTooLarge, Status::faulted},
        {Error::malformedResponse, Status::faulted},
        {Error::mismatchedResponse, Status::faulted},
        {Error::requestTimedOut, Status::enabledAwaitingAuthentication},
        {Error::sessionOwnershipMismatch, Status::faulted},
    };
    // As with the states, each error case must have a row.
    ASSERT_EQ(cases.size(), Error::allCases.size());
    for (const auto& [error, expected] : cases) {
        SCOPED_TRACE(Error{error}.what());
        EXPECT_EQ(statusFor(std::make_exception_ptr(Error{error})), expected);
    }
    // An exception of any other type also becomes faulted; had it escaped, statusFor's get would
    // throw and fail the test.
    EXPECT_EQ(statusFor(std::make_exception_ptr(std::runtime_error("anything else"))), Status::faulted);
}

TEST(TelemetryStoreOpeningTest, AStorePathThatCannotBeMadeIsLoggedOnceAndLeftOut) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    testing::RecordingEventLog log;

    // A file where the data folder's parent must be.
    writeFile(folder.path() / "data", "not a folder");
    environment.set("ORVELLA_DATA_HOME", (folder.path() / "data").string());
    // The store's parent folder cannot be created over a file, so opening yields neither a store
    // nor a path, and the failure is logged once at error level.
    const auto unmade = AgentCompositionRoot::openTelemetryStore(log);
    EXPECT_EQ(unmade.store, nullptr);
    EXPECT_EQ(unmade.path, std::filesystem::path());
    const auto failures = log.named("agent.telemetry_store_open_failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().level, ThermalLogLevel::error);
    // Only that an error type is named is checked, not which one.
    EXPECT_EQ(failures.front().metadata.count("error_type"), 1u);
    // The failure is the only entry logged.
    EXPECT_EQ(log.entries().size(), 1u);

    // A folder that does not exist yet is created along with the store file, and a successful open
    // logs nothing more.
    environment.set("ORVELLA_DATA_HOME", (folder.path() / "home").string());
    EXPECT_NE(AgentCompositionRoot::openTelemetryStore(log).store, nullptr);
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "home" / "Orvella" / "telemetry.sqlite3"));
}

// A file that cannot be opened as a store at all would cost this start and every later one its history:
// it is kept aside, never deleted, and a fresh store takes its place. A file that is whole but refused (a
// newer schema) stays where it is.
TEST(TelemetryStoreOpeningTest, ADamagedFileIsKeptAsideAndAFreshStoreMade) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    testing::RecordingEventLog log;
    environment.set("ORVELLA_DATA_HOME", (folder.path() / "data").string());
    const auto path = TelemetryStore::defaultDatabaseURL();
    // 8192 bytes of 'x' cannot be read as a SQLite database.
    writeFile(path, std::string(8192, 'x'));

    // The result carries the store's path, the store, and whether a file was set aside for it.
    const auto [storePath, store, setAsideForIt] = AgentCompositionRoot::openTelemetryStore(log);
    EXPECT_EQ(storePath, path);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(setAsideForIt);
    // The new store starts empty: nothing of the damaged file is carried over.
    EXPECT_TRUE(store->recent(10).empty());
    // Setting aside is logged once, with no separate open failure.
    ASSERT_EQ(log.entries().size(), 1u);
    const auto setAside = log.named("agent.telemetry_store_set_aside");
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(setAside.front().level, ThermalLogLevel::error);
    EXPECT_EQ(setAside.front().metadata.at("error"), "Execution failed: file is not a database");
    // moved_to names the set-aside file relative to the store's folder; that file differs from the
    // store's path and keeps the original bytes.
    const auto aside = path.parent_path() / setAside.front().metadata.at("moved_to");
    EXPECT_NE(aside, path);
    EXPECT_EQ(readFile(aside), std::string(8192, 'x'));

    // The fresh file opens at the next start as it is.
    EXPECT_NE(AgentCompositionRoot::openTelemetryStore(log).store, nullptr);
    // Reopening the fresh file adds no log entry, so it is not set aside again.
    EXPECT_EQ(log.entries().size(), 1u);

    // A newer schema's file is refused, not set aside.
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    {
        // The file is written directly with SQLite, carrying only a user_version of 3, which the
        // store then refuses as newer.
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, "PRAGMA user_version=3;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(database);
    }
    // The bytes are kept to show the refused file is left exactly as it was.
    const std::string newer = readFile(path);
    const auto refused = AgentCompositionRoot::openTelemetryStore(log);
    EXPECT_EQ(refused.store, nullptr);
    EXPECT_EQ(refused.path, path) << "where the files set aside lie, for a deletion of the history";
    // Refusal logs an open failure, and the set-aside count stays at the one from the damaged
    // file.
    EXPECT_EQ(log.named("agent.telemetry_store_open_failed").size(), 1u);
    EXPECT_EQ(log.named("agent.telemetry_store_set_aside").size(), 1u);
    EXPECT_EQ(readFile(path), newer);
}

} // namespace
} // namespace orvella::test
