/*
 * Checks how the systemd-backed service registry turns what the service manager reports into a
 * status code, which unit file locations count as protected, how unit names come from a service
 * definition name, and how a registry behaves when no bus answers. The status tests pass
 * systemdServiceStatusCode a hand-built observation together with a predicate that accepts every
 * path but one, so no filesystem is touched. The last fixture points both bus addresses at a
 * socket nothing listens on, so every registry call runs into an unreachable manager.
 */
#include <Platform/ServiceRegistry/SystemdServiceRegistry.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <set>

namespace orvella {
namespace {

using Unit = std::optional<SystemdUnitFile>;

// The one path fakeProtected rejects, a unit file in a per-user config folder.
const std::set<std::string> unprotected{"/home/user/.config/systemd/user/x.service"};
// Returns true for every path except those listed in unprotected, so a row decides protection by
// its path alone.
bool fakeProtected(const std::filesystem::path& path) {
    return !unprotected.contains(path.string());
}

// Builds a found unit with the given state; the default path is one fakeProtected accepts, so only
// rows that pass another path exercise the protection rule.
Unit unit(const std::string& state, const std::string& path = "/usr/lib/systemd/user/x.service") {
    return SystemdUnitFile{path, state};
}

// By the table, 1 only when the manager answered and every unit is enabled or enabled-runtime; 0
// when the states are known but not all enabled (disabled, masked, linked); 2 when approval is
// outstanding and installed units are not enabled; 3 when the manager didn't answer, no units were
// asked for, a unit is missing, a state is static, generated or unknown, or a unit file lies
// outside a protected location. Enabled units give 1 even while approval is outstanding.
TEST(SystemdServiceStatusTest, CodeFromTheManagersAnswers) {
    const struct {
        const char* name;
        SystemdServiceObservation observation;
        std::int64_t code;
    } rows[] = {
        {"no manager", {.managerAnswered = false, .units = {unit("enabled"), unit("enabled")}}, 3},
        {"no manager, approval outstanding",
         {.managerAnswered = false, .units = {}, .approvalOutstanding = true},
         3},
        {"no units asked for", {.managerAnswered = true, .units = {}}, 3},
        {"both enabled", {.managerAnswered = true, .units = {unit("enabled"), unit("enabled-runtime")}}, 1},
        {"both disabled", {.managerAnswered = true, .units = {unit("disabled"), unit("disabled")}}, 0},
        {"half enabled", {.managerAnswered = true, .units = {unit("enabled"), unit("disabled")}}, 0},
        {"masked", {.managerAnswered = true, .units = {unit("masked"), unit("disabled")}}, 0},
        {"linked, not enabled",
         {.managerAnswered = true, .units = {unit("linked"), unit("linked-runtime")}},
         0},
        {"one unknown to the manager",
         {.managerAnswered = true, .units = {unit("disabled"), std::nullopt}},
         3},
        {"static", {.managerAnswered = true, .units = {unit("static"), unit("disabled")}}, 3},
        {"generated", {.managerAnswered = true, .units = {unit("enabled"), unit("generated")}}, 3},
        {"a state never seen", {.managerAnswered = true, .units = {unit("enabled"), unit("frobnicated")}}, 3},
        {"found in the user's folder",
         {.managerAnswered = true,
          .units = {unit("enabled", "/home/user/.config/systemd/user/x.service"), unit("enabled")}},
         3},
        {"approval outstanding",
         {.managerAnswered = true,
          .units = {unit("disabled"), unit("disabled")},
          .approvalOutstanding = true},
         2},
        {"approval outstanding but enabled meanwhile",
         {.managerAnswered = true, .units = {unit("enabled"), unit("enabled")}, .approvalOutstanding = true},
         1},
        {"approval outstanding for units not installed",
         {.managerAnswered = true, .units = {std::nullopt, std::nullopt}, .approvalOutstanding = true},
         3},
    };
    // The row name goes into the failure message, since every row runs inside this one test.
    for (const auto& row : rows) {
        EXPECT_EQ(systemdServiceStatusCode(row.observation, fakeProtected), row.code) << row.name;
    }
}

TEST(SystemdServiceStatusTest, OnlyRootProtectedUnitFilesAreTrusted) {
    // The system's own unit folder is root's whatever user runs the test; a temporary folder of ours
    // never passes, as root (the folder above it is writable by all) or not.
    const test::TemporaryFolder folder;
    // The file exists, so the rejection below comes from where it lies, not from its absence.
    test::writeFile(folder.path() / "x.service", "[Unit]\n");
    EXPECT_FALSE(isProtectedUnitFileLocation(folder.path() / "x.service"));
    EXPECT_FALSE(isProtectedUnitFileLocation(folder.path() / "missing.service"));
    EXPECT_FALSE(isProtectedUnitFileLocation("relative/x.service"));
    // Guarded so a system without this root-owned file skips the positive check instead of
    // failing.
    if (std::filesystem::exists("/usr/lib/os-release")) {
        EXPECT_TRUE(isProtectedUnitFileLocation("/usr/lib/os-release"));
    }
}

// A trailing ".plist" is dropped if present and the rest yields a socket name and then a service
// name, in that order.
TEST(SystemdServiceRegistryTest, UnitNamesComeFromTheServiceDefinitionName) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(SystemdServiceRegistry::unitNamesForPlistName("tech.larkspan.orvella.agent.plist"),
              (Names{"tech.larkspan.orvella.agent.socket", "tech.larkspan.orvella.agent.service"}));
    EXPECT_EQ(SystemdServiceRegistry::unitNamesForPlistName("tech.larkspan.orvella.helper"),
              (Names{"tech.larkspan.orvella.helper.socket", "tech.larkspan.orvella.helper.service"}));
    // Empty names, a bare suffix, path separators, spaces and wildcards must each give an empty
    // list, not a throw.
    for (const char* bad : {"", ".plist", "../x.plist", "a/b.plist", "x y.plist", "x*.plist"}) {
        EXPECT_TRUE(SystemdServiceRegistry::unitNamesForPlistName(bad).empty()) << bad;
    }
}

class NoManagerTest : public ::testing::Test {
protected:
    NoManagerTest() {
        // Both buses point at a socket nobody listens on.
        const std::string address = "unix:path=" + (folder.path() / "no-bus").string();
        environment.set("DBUS_SESSION_BUS_ADDRESS", address);
        environment.set("DBUS_SYSTEM_BUS_ADDRESS", address);
        // The runtime folder also points into the temporary folder, so nothing under the real
        // runtime directory is reached either.
        environment.set("XDG_RUNTIME_DIR", folder.path().string());
    }
    test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
};

// Both factory kinds are run through the same sequence of calls.
TEST_F(NoManagerTest, StatusesReadNotFoundAndChangesFail) {
    std::vector<std::unique_ptr<SystemdServiceRegistry>> registries;
    registries.push_back(SystemdServiceRegistry::agentService("tech.larkspan.orvella.agent.plist"));
    registries.push_back(SystemdServiceRegistry::daemonService("tech.larkspan.orvella.helper.plist"));
    for (const auto& registry : registries) {
        EXPECT_EQ(registry->status(), ServiceRegistry::notFoundCode);
        EXPECT_THROW(registry->registerService(), SystemdServiceError);
        // No request was started, so the helper waits for no approval.
        EXPECT_EQ(registry->status(), ServiceRegistry::notFoundCode);

        // unregisterService reports through a callback with an exception_ptr; the promise turns it
        // into a future the test can wait on.
        std::promise<std::exception_ptr> outcome;
        registry->unregisterService([&outcome](std::exception_ptr error) { outcome.set_value(error); });
        auto future = outcome.get_future();
        // The 30-second bound makes a callback that never fires a failure instead of a hang;
        // ASSERT ends the test before get() is called on an unready future.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        // The callback must hand over a SystemdServiceError; rethrowing it is how EXPECT_THROW
        // checks its type.
        EXPECT_THROW(std::rethrow_exception(future.get()), SystemdServiceError);
        // Opening the approval settings must neither throw nor change the status when no manager
        // answers.
        registry->openApprovalSettings();
        EXPECT_EQ(registry->status(), ServiceRegistry::notFoundCode);
    }
}

} // namespace
} // namespace orvella
