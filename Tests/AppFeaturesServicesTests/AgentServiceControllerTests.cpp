/*
 * Drives AgentServiceController against two fake service registries, a file-backed defaults suite
 * in a temporary folder, a capturing logger and a manually advanced timer. Each launch() builds a
 * fresh controller over fakes seeded from the fixture's fields, so one test can act out several
 * app starts that share the same stored defaults. Calls to test::settle() separate what the
 * controller does at once, in its constructor or in a call, from what it finishes only once queued
 * work has run. The tests cover the agent's registration at launch, updates between builds,
 * enabling and disabling, retries with waits, the fan-control helper, and the path where the
 * launcher runs both services.
 */
#include "ServicesTestSupport.hpp"

#include <AppFeatures/Services/AgentServiceController.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/ServiceRegistry/ServiceRunForApp.hpp>
#include <Platform/ServiceRegistry/Testing/FakeServiceRegistry.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Controller = AgentServiceController;

// The registry's named status codes. They both seed the fakes and are compared with the
// controller's status.
constexpr std::int64_t notRegistered = ServiceRegistry::notRegisteredCode;
constexpr std::int64_t enabled = ServiceRegistry::enabledCode;
constexpr std::int64_t requiresApproval = ServiceRegistry::requiresApprovalCode;
constexpr std::int64_t notFound = ServiceRegistry::notFoundCode;

class AgentServiceControllerTest : public ::testing::Test {
protected:
    // Sets up the shared test application before any controller is built.
    AgentServiceControllerTest() { test::application(); }
    ~AgentServiceControllerTest() override {
        // The controller is destroyed first, then pending work is allowed to run, so nothing
        // queued by one test is left for the next.
        controller.reset();
        test::settle();
    }

    // A launch of the app: a controller over the current fakes and the suite kept in the folder.
    void launch(std::optional<std::string> version = "12") {
        // Drops the previous controller before building new fakes, so there is never more than one
        // controller over the shared defaults.
        controller.reset();
        auto agentRegistry = std::make_unique<FakeServiceRegistry>();
        auto helperRegistry = std::make_unique<FakeServiceRegistry>();
        agentRegistry->statusCode = agentStatus;
        helperRegistry->statusCode = helperStatus;
        agentRegistry->registrations = agentRegistrations;
        // With this set, each unregistration waits until the test calls
        // completeHeldUnregistration.
        agentRegistry->holdsUnregistrations = holdUnregistrations;
        agentRegistry->statusAfterSuccess = agentStatusAfterSuccess;
        helperRegistry->statusAfterSuccess = helperStatusAfterSuccess;
        helperRegistry->registrations = helperRegistrations;
        // Raw pointers are taken before ownership moves into the controller. They stay valid only
        // until the next launch or reset.
        agent = agentRegistry.get();
        helper = helperRegistry.get();
        auto manualTimer = std::make_unique<test::ManualContinuousClockTimer>();
        timer = manualTimer.get();
        // The version defaults to "12", which is the value the tests expect to see recorded.
        controller = std::make_unique<Controller>(Controller::Dependencies{
            .service = std::move(agentRegistry),
            .helperService = std::move(helperRegistry),
            .defaults = defaults,
            .logger = logger,
            .timer = std::move(manualTimer),
            .currentBundleVersion = std::move(version),
        });
    }

    std::optional<std::string> stored(std::string_view key) const { return defaults->string(key); }
    std::string text() const { return controller->statusDescription().toStdString(); }
    std::string helperText() const { return controller->helperStatusDescription().toStdString(); }

    // Every launch in a test reads and writes this folder's defaults, which is how state carries
    // from one app start to the next.
    test::TemporaryFolder folder;
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<FileUserDefaults>("tech.larkspan.orvella", folder.path());
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();

    // What the next launch's fakes start with.
    std::int64_t agentStatus = notRegistered;
    std::int64_t helperStatus = notRegistered;
    // The status each fake reports after a registration succeeds.
    std::int64_t agentStatusAfterSuccess = enabled;
    std::int64_t helperStatusAfterSuccess = enabled;
    // Scripted outcomes for the coming registration attempts, consumed one per attempt in order.
    std::deque<FakeServiceRegistry::Registration> agentRegistrations;
    std::deque<FakeServiceRegistry::Registration> helperRegistrations;
    bool holdUnregistrations = false;

    std::unique_ptr<Controller> controller;
    FakeServiceRegistry* agent = nullptr;
    FakeServiceRegistry* helper = nullptr;
    test::ManualContinuousClockTimer* timer = nullptr;
};

// With no version record and the agent not registered, the constructor registers the agent and
// records "12". The helper is left untouched.
TEST_F(AgentServiceControllerTest, AFreshInstallRegistersTheAgentDuringConstruction) {
    launch();
    // Synchronously, before any queued call ran.
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), "12");
    EXPECT_EQ(controller->status(), enabled);
    EXPECT_EQ(text(), "Running");
    EXPECT_EQ(helper->registerCalls, 0);
    EXPECT_EQ(helperText(), "Not enabled");
    EXPECT_EQ(controller->helperActionTitle(), "Enable Fan Control");
    // After queued work runs, no re-registration follows and nothing has been logged.
    test::settle();
    EXPECT_EQ(agent->unregisterCalls, 0);
    EXPECT_THAT(logger->events(), IsEmpty());
}

// The text is the 29-character prefix "Could not enable monitoring: " plus the error, cut to 300
// characters in total, so 271 'x's remain. A failed registration records no version.
TEST_F(AgentServiceControllerTest, AFailedRegistrationAtLaunchShowsTheErrorCutTo300Characters) {
    agentRegistrations.push_back({.error = std::string(400, 'x'), .statusAfterwards = notRegistered});
    launch();
    const std::string prefix = "Could not enable monitoring: ";
    EXPECT_EQ(text(), prefix + std::string(300 - prefix.size(), 'x'));
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_THAT(logger->events(), IsEmpty());

    // Characters, not bytes: a letter with a combining accent is one.
    agentRegistrations.clear();
    // Each 'e' with a combining acute is one character but two UTF-16 units. The 271 kept
    // characters are therefore 542 units, and the total size is 29 + 542 = 571.
    agentRegistrations.push_back({.error =
                                      [] {
                                          std::string accented;
                                          for (int i = 0; i < 400; ++i) {
                                              accented += "e\u0301";
                                          }
                                          return accented;
                                      }(),
                                  .statusAfterwards = notRegistered});
    launch();
    EXPECT_EQ(controller->statusDescription().size(),
              static_cast<qsizetype>(prefix.size() + 2 * (300 - prefix.size())));
}

// With the agent enabled and the stored version "11" differing from "12", the constructor only
// shows the updating text. A later task unregisters, registers, records "12" and logs the update
// at notice level.
TEST_F(AgentServiceControllerTest, AnUpdateReregistersTheAgentInATask) {
    agentStatus = enabled;
    defaults->setString(Controller::agentRegistrationVersionKey, "11");
    launch();
    EXPECT_EQ(text(), "Updating monitoring service…");
    EXPECT_EQ(agent->unregisterCalls, 0);
    test::settle();
    EXPECT_EQ(agent->unregisterCalls, 1);
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), "12");
    EXPECT_EQ(text(), "Running");
    EXPECT_THAT(logger->events(), ElementsAre("service.monitoring_update_completed"));
    EXPECT_EQ(logger->entries()[0].level, ThermalLogLevel::notice);
}

// With monitoring switched off, no launch registers or unregisters, whatever the status, including
// the unknown code 9.
TEST_F(AgentServiceControllerTest, SwitchedOffMonitoringIsNeverRegisteredAtLaunch) {
    defaults->setBoolean(Controller::monitoringDisabledKey, true);
    for (const std::int64_t status : {notRegistered, enabled, requiresApproval, notFound, std::int64_t{9}}) {
        agentStatus = status;
        launch();
        test::settle();
        EXPECT_EQ(agent->registerCalls + agent->unregisterCalls, 0) << status;
    }
}

// When enabling while approval is pending, the controller opens the approval step instead of
// registering. It logs the status as requires_approval.
TEST_F(AgentServiceControllerTest, ApprovalRequiredIsLeftAloneAtLaunchAndOpensTheApprovalStepOnEnable) {
    agentStatus = requiresApproval;
    launch();
    EXPECT_EQ(text(), "Administrator approval required");
    EXPECT_EQ(agent->registerCalls, 0);
    controller->enableMonitoring();
    EXPECT_EQ(agent->registerCalls, 0);
    EXPECT_EQ(agent->approvalOpenings, 1);
    EXPECT_THAT(logger->events(),
                ElementsAre("service.monitoring_enable_requested", "service.monitoring_enable_completed"));
    EXPECT_EQ(logger->entries()[1].metadata, (EventMetadata{{"status", "requires_approval"}}));
}

// Enabling clears the disabled flag and registers at once, recording "12" and logging the enabled
// status.
TEST_F(AgentServiceControllerTest, EnableRegistersAndAFailureKeepsItsText) {
    defaults->setBoolean(Controller::monitoringDisabledKey, true);
    launch();
    controller->enableMonitoring();
    EXPECT_EQ(defaults->boolean(Controller::monitoringDisabledKey), false);
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), "12");
    EXPECT_EQ(logger->entries().back().metadata, (EventMetadata{{"status", "enabled"}}));

    // A not-found status makes enabling attempt a registration, and the scripted outcome makes
    // that attempt fail. The log then carries the error type instead of the message.
    agent->statusCode = notFound;
    agent->registrations.push_back({.error = "no units", .statusAfterwards = notFound});
    controller->enableMonitoring();
    EXPECT_EQ(text(), "Could not enable monitoring: no units");
    const auto failure = logger->entries().back();
    EXPECT_EQ(failure.event, "service.monitoring_enable_failed");
    EXPECT_EQ(failure.level, ThermalLogLevel::error);
    EXPECT_EQ(failure.metadata,
              (EventMetadata{{"error_type", "PlatformServiceRegistry.FakeServiceRegistryError"}}));
    // No refresh after the failure: the published status is still the one read before.
    EXPECT_EQ(controller->status(), enabled);
}

// While the re-registration's unregistration is held, each enable only clears the flag and logs a
// request. Neither call starts a second task or registers.
TEST_F(AgentServiceControllerTest, EnableTwiceWhileReregisteringChangesOnlyTheFlag) {
    agentStatus = enabled;
    holdUnregistrations = true;
    launch();
    test::settle();
    ASSERT_EQ(agent->heldUnregistrations(), 1u);
    defaults->setBoolean(Controller::monitoringDisabledKey, true);
    controller->enableMonitoring();
    controller->enableMonitoring();
    test::settle();
    EXPECT_EQ(defaults->boolean(Controller::monitoringDisabledKey), false);
    EXPECT_EQ(agent->unregisterCalls, 1);
    EXPECT_EQ(agent->registerCalls, 0);
    EXPECT_EQ(text(), "Updating monitoring service…");
    EXPECT_THAT(logger->events(),
                ElementsAre("service.monitoring_enable_requested", "service.monitoring_enable_requested"));

    // Releasing the held unregistration lets the original task register and log the completed
    // update.
    agent->completeHeldUnregistration();
    test::settle();
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(text(), "Running");
    EXPECT_EQ(logger->events().back(), "service.monitoring_update_completed");
}

// Disabling sets the flag at once. The unregistration finishes in a task, after which the record
// is removed and the status refreshes to not registered. The next launch sees the flag and
// registers nothing.
TEST_F(AgentServiceControllerTest, DisableUnregistersAndALaterLaunchLeavesTheAgentAlone) {
    agentStatus = enabled;
    defaults->setString(Controller::agentRegistrationVersionKey, "12");
    launch();
    controller->disableMonitoring();
    EXPECT_EQ(defaults->boolean(Controller::monitoringDisabledKey), true);
    test::settle();
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_EQ(controller->status(), notRegistered);
    EXPECT_EQ(text(), "Not enabled");
    EXPECT_THAT(logger->events(),
                ElementsAre("service.monitoring_disable_requested", "service.monitoring_disable_completed"));

    agentStatus = notRegistered;
    launch();
    test::settle();
    EXPECT_EQ(agent->registerCalls, 0);
}

// A failed unregistration keeps the flag set and the version record in place. The text and the log
// carry the error.
TEST_F(AgentServiceControllerTest, AFailedDisableKeepsTheFlagAndTheRecord) {
    agentStatus = enabled;
    defaults->setString(Controller::agentRegistrationVersionKey, "12");
    launch();
    agent->unregistrationError = "busy";
    controller->disableMonitoring();
    test::settle();
    EXPECT_EQ(text(), "Could not disable monitoring: busy");
    EXPECT_EQ(defaults->boolean(Controller::monitoringDisabledKey), true);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), "12");
    EXPECT_EQ(logger->entries().back().event, "service.monitoring_disable_failed");
    EXPECT_EQ(logger->entries().back().metadata.at("error_type"),
              "PlatformServiceRegistry.FakeServiceRegistryError");
}

// A re-registration makes one attempt plus three retries, after waits of 250, 750 and 1500 ms.
// After the fourth failure no wait is pending, the text shows the last error, and only one failure
// is logged.
TEST_F(AgentServiceControllerTest, AReregistrationRetriesThreeTimesThenFailsWithTheLastError) {
    agentStatus = enabled;
    for (const char* error : {"first", "second", "third", "fourth"}) {
        agentRegistrations.push_back({.error = error, .statusAfterwards = notRegistered});
    }
    launch();
    test::settle();
    EXPECT_EQ(agent->registerCalls, 1);
    // Each pair holds a wait and the total number of attempts once that wait has passed. Advancing
    // one millisecond short of the wait leaves the count unchanged, and the last millisecond
    // starts the next attempt.
    const std::pair<int, int> waits[] = {{250, 2}, {750, 3}, {1500, 4}};
    for (const auto& [milliseconds, attemptsAfterwards] : waits) {
        EXPECT_THAT(timer->pendingDelays(), ElementsAre(Duration::milliseconds(milliseconds)));
        timer->advance(Duration::milliseconds(milliseconds - 1));
        EXPECT_EQ(agent->registerCalls, attemptsAfterwards - 1);
        timer->advance(Duration::milliseconds(1));
        EXPECT_EQ(agent->registerCalls, attemptsAfterwards);
    }
    EXPECT_THAT(timer->pendingDelays(), IsEmpty());
    EXPECT_EQ(text(), "Could not enable monitoring: fourth");
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_THAT(logger->events(), ElementsAre("service.monitoring_update_failed"));

    // The task is over: the next request starts another.
    agent->statusCode = enabled;
    controller->enableMonitoring();
    EXPECT_EQ(text(), "Updating monitoring service…");
}

// An attempt that reports an error but leaves the agent enabled counts as success. No retry is
// scheduled and "12" is recorded.
TEST_F(AgentServiceControllerTest, AFailedAttemptWithTheServiceEnabledAfterwardsCountsAsDone) {
    agentStatus = enabled;
    defaults->setString(Controller::agentRegistrationVersionKey, "11");
    agentRegistrations.push_back({.error = "already loaded", .statusAfterwards = enabled});
    launch();
    test::settle();
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_THAT(timer->pendingDelays(), IsEmpty());
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), "12");
    EXPECT_THAT(logger->events(), ElementsAre("service.monitoring_update_completed"));
}

// When the held unregistration fails, the task ends without registering, and the unregistration's
// error is shown under the enable prefix.
TEST_F(AgentServiceControllerTest, AFailedUnregistrationEndsTheReregistrationWithoutRegistering) {
    agentStatus = enabled;
    holdUnregistrations = true;
    launch();
    test::settle();
    agent->completeHeldUnregistration("locked");
    test::settle();
    EXPECT_EQ(agent->registerCalls, 0);
    EXPECT_EQ(text(), "Could not enable monitoring: locked");
    EXPECT_THAT(logger->events(), ElementsAre("service.monitoring_update_failed"));
}

// Switching monitoring off while a re-registration waits must leave the agent unregistered, whichever
// wait the re-registration is in.
TEST_F(AgentServiceControllerTest, DisableDuringAReregistrationLeavesTheAgentUnregistered) {
    // Waiting between two attempts.
    agentStatus = enabled;
    // The first attempt fails, so a 250 ms retry is waiting when monitoring is switched off. Once
    // the wait passes, the retry does not register.
    agentRegistrations.push_back({.error = "first", .statusAfterwards = notRegistered});
    launch();
    test::settle();
    ASSERT_THAT(timer->pendingDelays(), ElementsAre(Duration::milliseconds(250)));
    controller->disableMonitoring();
    test::settle();
    timer->advance(Duration::milliseconds(250));
    test::settle();
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(agent->statusCode, notRegistered);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_EQ(text(), "Not enabled");
    EXPECT_THAT(logger->events(),
                ElementsAre("service.monitoring_disable_requested", "service.monitoring_disable_completed"));
    // The task ended: enabling registers at once.
    controller->enableMonitoring();
    EXPECT_EQ(agent->registerCalls, 2);
    EXPECT_EQ(agent->statusCode, enabled);

    // Waiting for its own unregistration, which ends after the user's.
    agentStatus = enabled;
    // Removing the record from an enabled agent makes this launch re-register, and its
    // unregistration is held.
    defaults->removeValue(Controller::agentRegistrationVersionKey);
    holdUnregistrations = true;
    launch();
    test::settle();
    controller->disableMonitoring();
    // Two unregistrations are held: the task's own and the one from disabling. After both
    // complete, the task must not register.
    ASSERT_EQ(agent->heldUnregistrations(), 2u);
    agent->completeHeldUnregistration();
    agent->completeHeldUnregistration();
    test::settle();
    EXPECT_EQ(agent->registerCalls, 0);
    EXPECT_EQ(agent->statusCode, notRegistered);
    EXPECT_EQ(text(), "Not enabled");
}

// With the helper enabled and its record matching the build, enabling fan control only logs the
// status. It does not register, unregister or ask for approval.
TEST_F(AgentServiceControllerTest, TheHelperCurrentAndStale) {
    helperStatus = enabled;
    defaults->setString(Controller::helperRegistrationVersionKey, "12");
    launch();
    EXPECT_TRUE(controller->isHelperEnabled());
    EXPECT_EQ(controller->helperActionTitle(), "Check Control Service");
    controller->enableFanControlService();
    EXPECT_EQ(helper->registerCalls + helper->unregisterCalls + helper->approvalOpenings, 0);
    EXPECT_THAT(logger->events(),
                ElementsAre("service.helper_enable_requested", "service.helper_enable_completed"));
    EXPECT_EQ(logger->entries()[1].metadata, (EventMetadata{{"status", "enabled"}}));

    // Registered by another build: re-registration, which ends waiting for the administrator.
    defaults->removeValue(Controller::helperRegistrationVersionKey);
    // Without a record, an enabled helper counts as stale: it is not reported as enabled and its
    // action asks for an update. This time the registration leaves it waiting for approval.
    helperStatusAfterSuccess = requiresApproval;
    launch();
    EXPECT_FALSE(controller->isHelperEnabled());
    EXPECT_EQ(controller->helperActionTitle(), "Update Fan Control");
    controller->enableFanControlService();
    EXPECT_EQ(helperText(), "Updating control service…");
    test::settle();
    EXPECT_EQ(helper->unregisterCalls, 1);
    EXPECT_EQ(helper->registerCalls, 1);
    EXPECT_EQ(stored(Controller::helperRegistrationVersionKey), "12");
    EXPECT_EQ(helper->approvalOpenings, 1);
    EXPECT_EQ(controller->helperActionTitle(), "Ask for Approval");
    EXPECT_EQ(logger->events().back(), "service.helper_update_completed");

    // The administrator's answer arrives on its own.
    helper->changeStatusOnItsOwn(enabled);
    test::settle();
    EXPECT_EQ(controller->helperStatus(), enabled);
    EXPECT_EQ(helperText(), "Running");
    EXPECT_TRUE(controller->isHelperEnabled());
}

// A registration that leaves the helper awaiting approval opens the approval step. A second press
// while waiting opens it again without registering.
TEST_F(AgentServiceControllerTest, HelperRegistrationOutcomes) {
    // Registration that leaves the helper waiting for approval opens the approval step.
    helperStatusAfterSuccess = requiresApproval;
    launch();
    controller->enableFanControlService();
    EXPECT_EQ(helper->registerCalls, 1);
    EXPECT_EQ(helper->approvalOpenings, 1);
    EXPECT_EQ(helperText(), "Administrator approval required");
    EXPECT_EQ(controller->helperActionTitle(), "Ask for Approval");

    // Pressed again while waiting: no registration, the approval step again.
    controller->enableFanControlService();
    EXPECT_EQ(helper->registerCalls, 1);
    EXPECT_EQ(helper->approvalOpenings, 2);

    // A failure is logged and shown after the refresh.
    helperRegistrations.push_back({.error = "declined", .statusAfterwards = notRegistered});
    launch();
    controller->enableFanControlService();
    EXPECT_EQ(helperText(), "Could not enable fan control: declined");
    EXPECT_EQ(helper->approvalOpenings, 0);
    EXPECT_EQ(logger->entries().back().event, "service.helper_enable_failed");
    EXPECT_EQ(stored(Controller::helperRegistrationVersionKey), "12"); // from the first registration
}

// Codes 4 and 7 match none of the named statuses, so both texts read Unknown and the helper does
// not count as enabled.
TEST_F(AgentServiceControllerTest, AnUnknownStatusCode) {
    agentStatus = 4;
    helperStatus = 7;
    agentStatusAfterSuccess = 4;
    defaults->setBoolean(Controller::monitoringDisabledKey, true);
    launch();
    EXPECT_EQ(text(), "Unknown");
    EXPECT_EQ(helperText(), "Unknown");
    EXPECT_EQ(controller->helperActionTitle(), "Check Control Service");
    EXPECT_FALSE(controller->isHelperEnabled());
    // Treated as not found: registration is attempted.
    controller->enableMonitoring();
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(logger->entries().back().metadata, (EventMetadata{{"status", "unknown"}}));
}

// With an empty build version, registering writes no record. An enabled helper then counts as
// current even though it has no record.
TEST_F(AgentServiceControllerTest, WithoutABuildVersionNothingIsRecordedAndEverythingIsCurrent) {
    helperStatus = enabled;
    launch(std::string{});
    EXPECT_EQ(agent->registerCalls, 1);
    EXPECT_EQ(stored(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_TRUE(controller->isHelperEnabled());
}

// The app as scripts/run starts it, with no service manager: the variable alone says that the agent and the
// helper are run for it.
class AgentServiceControllerForThisAppTest : public ::testing::Test {
protected:
    // Both bus addresses point at a socket path inside the fresh temporary folder, where nothing
    // listens, so neither bus can be reached.
    AgentServiceControllerForThisAppTest() {
        test::application();
        const std::string nowhere = "unix:path=" + (folder.path() / "no-bus").string();
        environment.set("DBUS_SESSION_BUS_ADDRESS", nowhere);
        environment.set("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
    }
    ~AgentServiceControllerForThisAppTest() override { test::settle(); }

    // As the app's start reads the variable; it is gone from the environment afterwards, whatever it said,
    // so that no program the app starts inherits it.
    std::unique_ptr<Controller> launch(const std::optional<std::string>& runForApp) {
        environment.set("ORVELLA_SERVICES_RUN_FOR_APP", runForApp);
        // Reads the variable once, and the check after it confirms the variable has been removed
        // from the environment.
        const bool servicesRunForApp = ServiceRunForApp::takeFromEnvironment();
        EXPECT_EQ(std::getenv("ORVELLA_SERVICES_RUN_FOR_APP"), nullptr);
        return Controller::makeForThisApp(defaults, logger, servicesRunForApp);
    }

    const test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<FileUserDefaults>("tech.larkspan.orvella", folder.path());
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
};

// Unset, empty, "0" and "yes" all leave the services under the service managers, which cannot be
// reached here. The agent's launch registration fails, and no version is recorded.
TEST_F(AgentServiceControllerForThisAppTest, WithoutServiceManagersBothServicesAreNotFound) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"0"},
          std::optional<std::string>{"yes"}}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        const auto controller = launch(value);
        // The launch check tried to register the agent and shows why it could not.
        EXPECT_EQ(controller->status(), notFound);
        EXPECT_EQ(controller->statusDescription().toStdString(),
                  "Could not enable monitoring: No service manager is running.");
        EXPECT_EQ(controller->helperStatusDescription().toStdString(), "Bundled agent not found");
        EXPECT_EQ(controller->helperActionTitle(), "Enable Fan Control");
        EXPECT_FALSE(controller->isHelperEnabled());
        EXPECT_EQ(defaults->string(Controller::agentRegistrationVersionKey), std::nullopt);
    }
    // The version compiled into the controller must equal the one the build passes to these tests.
    EXPECT_EQ(Controller::compiledBundleVersion().value_or(""), ORVELLA_EXPECTED_BUNDLE_VERSION);
}

// With the services run for the app, both report enabled and running, nothing is registered or
// logged, and neither version is recorded.
TEST_F(AgentServiceControllerForThisAppTest, ServicesRunForTheAppAreRunningAndNeedNoSetup) {
    const auto controller = launch("1");
    EXPECT_EQ(controller->status(), enabled);
    EXPECT_EQ(controller->statusDescription().toStdString(), "Running");
    EXPECT_EQ(controller->helperStatus(), enabled);
    EXPECT_EQ(controller->helperStatusDescription().toStdString(), "Running");
    EXPECT_TRUE(controller->isHelperEnabled());
    // Nothing was registered or renewed, and nothing is recorded for a later launch.
    test::settle();
    EXPECT_THAT(logger->events(), IsEmpty());
    controller->enableFanControlService();
    test::settle();
    EXPECT_EQ(controller->helperStatusDescription().toStdString(), "Running");
    EXPECT_EQ(defaults->string(Controller::agentRegistrationVersionKey), std::nullopt);
    EXPECT_EQ(defaults->string(Controller::helperRegistrationVersionKey), std::nullopt);

    // The app cannot stop what it does not run, and says so.
    controller->disableMonitoring();
    test::settle();
    // The status stays enabled and only the description changes to explain the refusal.
    EXPECT_EQ(controller->status(), enabled);
    EXPECT_EQ(controller->statusDescription().toStdString(),
              "Could not disable monitoring: The service is run by the program that started Orvella, not "
              "by a service manager.");
}

} // namespace
} // namespace orvella
