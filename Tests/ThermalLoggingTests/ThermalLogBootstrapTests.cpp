/*
 * Tests how ThermalLogBootstrap chooses each component's log folder, file name and permissions
 * from environment overrides or defaults, and that it builds a rotating file logger when that
 * folder works or falls back to standard error when it doesn't. SetUp points the state and system
 * log overrides into a temporary folder, so no test touches real log folders.
 * CapturedStandardError swaps file descriptor 2 for a file, which lets a test compare what reached
 * standard error, and its text() puts the original descriptor back before reading the file.
 */
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogger.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

// Sends this process's standard error into a file while it lives.
class CapturedStandardError {
public:
    // The original descriptor is duplicated before dup2 replaces descriptor 2, so restore() can
    // put it back. O_TRUNC empties a file that an earlier capture used, which matters when the
    // same path is captured once per case.
    explicit CapturedStandardError(const fs::path& file) : file_(file), saved_(::dup(STDERR_FILENO)) {
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    // Restoring here covers tests that fail before calling text(), so standard error doesn't stay
    // redirected for later tests.
    ~CapturedStandardError() { restore(); }
    // Restoring before reading means nothing more can be written into the file while it is read.
    std::string text() {
        restore();
        return test::readFile(file_);
    }

private:
    void restore() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            // Setting -1 makes restore() run once only, so the destructor after text() doesn't
            // dup2 or close the saved descriptor a second time.
            saved_ = -1;
        }
    }
    fs::path file_;
    // The duplicate of the original standard error, or -1 once it has been restored.
    int saved_;
};

class ThermalLogBootstrapTests : public ::testing::Test {
protected:
    // The app and agent write below ORVELLA_STATE_HOME and the helper writes into
    // ORVELLA_SYSTEM_LOG_DIR, as the expected configurations below show.
    void SetUp() override {
        environment.set("ORVELLA_STATE_HOME", (temporary.path() / "state").string());
        environment.set("ORVELLA_SYSTEM_LOG_DIR", (temporary.path() / "system").string());
    }

    test::TemporaryFolder temporary;
    test::ScopedEnvironment environment;
};

TEST_F(ThermalLogBootstrapTests, ConfigurationsOfTheThreePrograms) {
    // App and agent share this folder with modes 0700 and 0600 and no group, while the helper uses
    // the system folder with 0750, 0640 and the group "adm".
    const fs::path user = temporary.path() / "state" / "Orvella" / "Logs";
    EXPECT_EQ(ThermalLogBootstrap::configuration(ThermalLogComponent::app),
              (RotatingFileLogConfiguration{user, "app.log", "app", 5242880, 5, 0700, 0600, std::nullopt}));
    EXPECT_EQ(
        ThermalLogBootstrap::configuration(ThermalLogComponent::agent),
        (RotatingFileLogConfiguration{user, "agent.log", "agent", 5242880, 5, 0700, 0600, std::nullopt}));
    EXPECT_EQ(ThermalLogBootstrap::configuration(ThermalLogComponent::helper),
              (RotatingFileLogConfiguration{temporary.path() / "system", "helper.log", "helper", 5242880, 5,
                                            0750, 0640, std::string{"adm"}}));

    // Without any override: the XDG state folder below the home, and the system log folder.
    environment.set("ORVELLA_STATE_HOME", std::nullopt);
    environment.set("ORVELLA_SYSTEM_LOG_DIR", std::nullopt);
    environment.set("XDG_STATE_HOME", std::nullopt);
    // With XDG_STATE_HOME unset, the user folder is built from HOME plus .local/state, and a fixed
    // HOME keeps the result the same on every machine.
    environment.set("HOME", "/home/example");
    EXPECT_EQ(ThermalLogBootstrap::configuration(ThermalLogComponent::agent).directoryURL(),
              fs::path{"/home/example/.local/state/Orvella/Logs"});
    EXPECT_EQ(ThermalLogBootstrap::configuration(ThermalLogComponent::helper).directoryURL(),
              fs::path{"/var/log/Orvella"});
}

TEST_F(ThermalLogBootstrapTests, MakesAFileLoggerWhenTheFolderIsUsable) {
    std::vector<ThermalLogComponent> components{ThermalLogComponent::app, ThermalLogComponent::agent};
    if (::geteuid() == 0) {
        components.push_back(ThermalLogComponent::helper); // needs the right to give files to "adm"
    }
    // One capture spans every component, so any fallback message from make would fail the final
    // empty-text check.
    CapturedStandardError captured{temporary.path() / "stderr"};
    for (const auto component : components) {
        auto logger = ThermalLogBootstrap::make(component);
        auto* fileLogger = dynamic_cast<RotatingFileLogger*>(logger.get());
        ASSERT_NE(fileLogger, nullptr);
        logger->record(ThermalLogLevel::info, "logging.ready");
        // The whole file is decoded as one record, so it has to hold only the line just recorded.
        const auto record = decodeThermalLogRecord(test::readFile(fileLogger->currentFileURL()));
        EXPECT_EQ(record.component, rawValue(component));
        EXPECT_EQ(record.processIdentifier, ::getpid());
    }
    EXPECT_EQ(captured.text(), "");
}

TEST_F(ThermalLogBootstrapTests, FallsBackToStandardErrorForGoodWhenTheFolderCannotBeUsed) {
    struct Case {
        ThermalLogComponent component;
        std::string expected;
    };
    // The helper's folder is a link; the user folder's parent is a regular file.
    fs::create_directory(temporary.path() / "elsewhere");
    // The helper's folder is a symlink to "elsewhere", and the test expects make to refuse it
    // rather than write through it.
    fs::create_directory_symlink(temporary.path() / "elsewhere", temporary.path() / "system");
    // A regular file at "state" makes it impossible to create the agent's folder below it.
    test::writeFile(temporary.path() / "state", "");
    // Each expected text is the error line from make followed by the recorded notice, written as
    // "Orvella[component] level event", with the metadata left out of the line.
    const Case cases[] = {
        {ThermalLogComponent::helper, "Orvella[helper] error logging.file_unavailable\n"
                                      "Orvella[helper] notice helper.server_active\n"},
        {ThermalLogComponent::agent, "Orvella[agent] error logging.file_unavailable\n"
                                     "Orvella[agent] notice helper.server_active\n"},
    };
    for (const auto& c : cases) {
        // A new capture per case truncates the shared file, so each case sees only its own output.
        CapturedStandardError captured{temporary.path() / "stderr"};
        auto logger = ThermalLogBootstrap::make(c.component);
        EXPECT_EQ(dynamic_cast<RotatingFileLogger*>(logger.get()), nullptr);
        logger->record(ThermalLogLevel::notice, "helper.server_active", {{"outcome", "ok"}});
        EXPECT_EQ(captured.text(), c.expected);
    }
    // This confirms that nothing was created through the symlinked folder.
    EXPECT_TRUE(fs::is_empty(temporary.path() / "elsewhere"));
}

} // namespace
} // namespace orvella
