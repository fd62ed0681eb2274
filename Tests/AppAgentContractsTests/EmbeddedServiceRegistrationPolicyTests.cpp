/*
 * Table-driven tests fix the embedded service rules: how a raw platform status code maps to a
 * status, when a recorded registration counts as current, which action the monitoring launch and
 * the helper user path choose, and how a failed registration is retried or given up. Each test
 * walks an array of rows and labels any mismatch with that row's code, versions or name.
 */
#include <AppAgentContracts/EmbeddedServiceRegistrationPolicy.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace orvella {
namespace {

using Action = EmbeddedServiceRegistrationAction;
using FailureAction = EmbeddedServiceRegistrationFailureAction;
using Status = EmbeddedServiceStatus;
using Version = std::optional<std::string>;
using Policy = EmbeddedServiceRegistrationPolicy;

// The four version shapes the rows combine: absent, empty, and two different non-empty strings.
const Version none = std::nullopt;
const Version empty = std::string{};
const Version v11 = std::string{"11"};
const Version v12 = std::string{"12"};

// Only 0, 1 and 2 name a known status; every other code, negatives and INT64_MAX included, must
// map to notFound.
TEST(EmbeddedServiceStatusTest, PlatformCodesAboveTwoAndNegativeOnesAreNotFound) {
    const struct {
        std::int64_t code;
        Status status;
    } rows[] = {{0, Status::notRegistered}, {1, Status::enabled},  {2, Status::requiresApproval},
                {3, Status::notFound},      {4, Status::notFound}, {INT64_MAX, Status::notFound},
                {-1, Status::notFound}};
    for (const auto& row : rows) {
        EXPECT_EQ(embeddedServiceStatus(row.code), row.status) << row.code;
    }
}

// An absent or empty current build version counts as current whatever was recorded; a non-empty
// one is current only when the recorded string is equal, so v12 against absent, empty or v11 is
// stale.
TEST(EmbeddedServiceRegistrationPolicyTest, RegistrationIsCurrent) {
    const struct {
        Version current;
        Version registered;
        bool expected;
    } rows[] = {
        {none, none, true}, {none, v11, true}, {empty, none, true}, {empty, v11, true},
        {v12, none, false}, {v12, v11, false}, {v12, empty, false}, {v12, v12, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Policy::registrationIsCurrent(row.current, row.registered), row.expected)
            << row.current.value_or("<absent>") << " / " << row.registered.value_or("<absent>");
    }
}

// Row shape shared by the launch and helper tests; name is printed on failure, and
// explicitlyDisabled is false in every helper row.
struct LaunchRow {
    const char* name;
    Status status;
    Version current;
    Version registered;
    bool explicitlyDisabled;
    Action expected;
};

// Expected order of the rules: the disabled flag first, then requiresApproval gives none,
// notRegistered and notFound give register_ whatever the versions, and enabled gives reregister
// only when the registration is not current by the rule above.
TEST(EmbeddedServiceRegistrationPolicyTest, MonitoringLaunchAction) {
    const LaunchRow rows[] = {
        // The switched-off flag wins over every status, a never-registered agent included.
        {"disabled, not registered", Status::notRegistered, v12, none, true, Action::none},
        {"disabled, not found", Status::notFound, v12, none, true, Action::none},
        {"disabled, enabled and stale", Status::enabled, v12, v11, true, Action::none},
        {"disabled, requires approval", Status::requiresApproval, v12, none, true, Action::none},
        // Waiting for approval never registers, whatever the versions.
        {"approval, nothing recorded", Status::requiresApproval, v12, none, false, Action::none},
        {"approval, stale", Status::requiresApproval, v12, v11, false, Action::none},
        {"approval, no build version", Status::requiresApproval, none, none, false, Action::none},
        {"not registered", Status::notRegistered, v12, v12, false, Action::register_},
        {"not found", Status::notFound, none, none, false, Action::register_},
        {"enabled, empty build version, nothing recorded", Status::enabled, empty, none, false, Action::none},
        {"enabled, no build version", Status::enabled, none, v11, false, Action::none},
        {"enabled, nothing recorded", Status::enabled, v12, none, false, Action::reregister},
        {"enabled, current", Status::enabled, v12, v12, false, Action::none},
        {"enabled, stale", Status::enabled, v12, v11, false, Action::reregister},
        {"enabled, empty record", Status::enabled, v12, empty, false, Action::reregister},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(
            Policy::monitoringLaunchAction(row.status, row.current, row.registered, row.explicitlyDisabled),
            row.expected)
            << row.name;
    }
}

// Same expectations as the launch rows with the flag false, checked against a call that takes no
// flag.
TEST(EmbeddedServiceRegistrationPolicyTest, HelperUserActionIsTheLaunchRuleWithoutTheFlag) {
    const LaunchRow rows[] = {
        {"approval, nothing recorded", Status::requiresApproval, v12, none, false, Action::none},
        {"approval, stale", Status::requiresApproval, v12, v11, false, Action::none},
        {"not registered", Status::notRegistered, v12, v12, false, Action::register_},
        {"not found", Status::notFound, v12, none, false, Action::register_},
        {"enabled, empty build version", Status::enabled, empty, none, false, Action::none},
        {"enabled, nothing recorded", Status::enabled, v12, none, false, Action::reregister},
        {"enabled, current", Status::enabled, v12, v12, false, Action::none},
        {"enabled, stale", Status::enabled, v12, v11, false, Action::reregister},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Policy::helperUserAction(row.status, row.current, row.registered), row.expected)
            << row.name;
    }
}

// Attempts below 1 fail, enabled or requiresApproval from attempt 1 accepts the observed state,
// and the other statuses retry after 250, 750, then 1500 ms for attempts 1 to 3 and fail from
// attempt 4.
TEST(EmbeddedServiceRegistrationRetryPolicyTest, Action) {
    const auto retry = [](int milliseconds) {
        return FailureAction::retry(Duration::milliseconds(milliseconds));
    };
    const struct {
        Status status;
        int failedAttempt;
        FailureAction expected;
    } rows[] = {
        // Below one attempt nothing is accepted, not even an enabled service.
        {Status::enabled, 0, FailureAction::fail()},
        {Status::requiresApproval, -3, FailureAction::fail()},
        {Status::enabled, 1, FailureAction::acceptObservedState()},
        {Status::requiresApproval, 7, FailureAction::acceptObservedState()},
        {Status::notRegistered, 1, retry(250)},
        {Status::notFound, 2, retry(750)},
        {Status::notFound, 3, retry(1500)},
        {Status::notRegistered, 4, FailureAction::fail()},
        {Status::notFound, 100, FailureAction::fail()},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EmbeddedServiceRegistrationRetryPolicy::action(row.status, row.failedAttempt), row.expected)
            << rawValue(row.status) << " after " << row.failedAttempt;
    }
    // These checks make sure FailureAction equality compares the retry delay and the kind, so a
    // wrong delay in a row cannot pass unnoticed.
    EXPECT_NE(retry(250), retry(750));
    EXPECT_NE(retry(250), FailureAction::fail());
}

} // namespace
} // namespace orvella
