// Level and component raw values, and the loggers that write nothing or write to standard error.
#include <Support/BoundedWait.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <ThermalLogging/API/NoOpEventLogger.hpp>
#include <ThermalLogging/API/StandardErrorEventLogger.hpp>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

TEST(ThermalLogLevelTest, RawValuesAreTheCaseNames) {
    const std::vector<std::string_view> raws{"debug", "info", "notice", "warning", "error", "critical"};
    ASSERT_EQ(allThermalLogLevels.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        EXPECT_EQ(rawValue(allThermalLogLevels[i]), raws[i]);
        EXPECT_EQ(thermalLogLevelFromRaw(raws[i]), allThermalLogLevels[i]);
    }
    for (const std::string_view unknown : {"Info", "fatal", "", "debug ", "DEBUG"}) {
        EXPECT_FALSE(thermalLogLevelFromRaw(unknown).has_value()) << unknown;
    }
}

TEST(ThermalLogComponentTest, RawValuesAreTheCaseNames) {
    const std::vector<std::string_view> raws{"app", "agent", "helper"};
    ASSERT_EQ(allThermalLogComponents.size(), raws.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        EXPECT_EQ(rawValue(allThermalLogComponents[i]), raws[i]);
        EXPECT_EQ(thermalLogComponentFromRaw(raws[i]), allThermalLogComponents[i]);
    }
    for (const std::string_view unknown : {"App", "daemon", ""}) {
        EXPECT_FALSE(thermalLogComponentFromRaw(unknown).has_value()) << unknown;
    }
}

// Points file descriptor 2 at an in-memory file for the test and restores it afterwards.
class StandardErrorCapture : public testing::Test {
protected:
    // Saves the real descriptor 2 with dup so that TearDown can put it back, then points
    // descriptor 2 at an anonymous memory file. After dup2 both descriptors share one file offset,
    // so every write to standard error appends there. MFD_CLOEXEC closes the capture descriptor
    // across exec.
    void SetUp() override {
        saved_ = ::dup(STDERR_FILENO);
        capture_ = ::memfd_create("stderr-capture", MFD_CLOEXEC);
        ASSERT_GE(saved_, 0);
        ASSERT_GE(capture_, 0);
        ASSERT_EQ(::dup2(capture_, STDERR_FILENO), STDERR_FILENO);
    }
    void TearDown() override {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(capture_);
    }
    // Reads with pread from offset 0, so the shared offset that the writes moved does not matter.
    // The loop stops when pread returns 0 at the end of the file, or -1 on error.
    std::string captured() const {
        std::string out;
        char buffer[4096];
        ssize_t n = 0;
        off_t offset = 0;
        while ((n = ::pread(capture_, buffer, sizeof buffer, offset)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
        return out;
    }

    int saved_ = -1;
    int capture_ = -1;
};

// Each case records once with a fresh logger, and its line is appended to the expected text in the
// same order. The cases show the line format "Orvella[component] level event", an event cleaned
// the same way as by the sanitiser, and metadata that never reaches the line.
TEST_F(StandardErrorCapture, WritesOneSanitisedLineWithoutMetadata) {
    struct Case {
        ThermalLogComponent component;
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
        std::string line;
    };
    // The third case has its outer spaces trimmed and the newline turned into one '_'. Its two
    // metadata entries still print nothing.
    const std::vector<Case> cases{
        {ThermalLogComponent::helper,
         ThermalLogLevel::error,
         "logging.file_unavailable",
         {},
         "Orvella[helper] error logging.file_unavailable\n"},
        {ThermalLogComponent::app,
         ThermalLogLevel::info,
         "\xC3\xA9\xC3\xA9\xC3\xA9",
         {},
         "Orvella[app] info invalid_event\n"},
        {ThermalLogComponent::agent,
         ThermalLogLevel::critical,
         " agent.bad\nevent ",
         {{"reason", "x"}, {"outcome", "y"}},
         "Orvella[agent] critical agent.bad_event\n"},
        {ThermalLogComponent::app,
         ThermalLogLevel::debug,
         "app.process_start",
         {},
         "Orvella[app] debug app.process_start\n"},
    };
    std::string expected;
    for (const auto& c : cases) {
        StandardErrorEventLogger logger{c.component};
        logger.record(c.level, c.event, c.metadata);
        expected += c.line;
    }
    // The short form is the full form with no metadata.
    StandardErrorEventLogger{ThermalLogComponent::agent}.record(ThermalLogLevel::notice,
                                                                "agent.sleep_prepare");
    expected += "Orvella[agent] notice agent.sleep_prepare\n";
    // The no-op logger writes nothing, through either form.
    NoOpEventLogger noOp;
    noOp.record(ThermalLogLevel::error, "helper.server_active", {{"reason", "x"}});
    // The cast reaches the two-argument form through the EventLogging interface, so both entry
    // points of NoOpEventLogger are covered.
    static_cast<EventLogging&>(noOp).record(ThermalLogLevel::error, "helper.server_active");

    // One exact comparison covers every write: any byte from the no-op logger, or any metadata
    // text, would break it.
    EXPECT_EQ(captured(), expected);
}

// Four threads share one logger and write 800 identical lines in total. The comparison fails if
// any line is split, merged with another or lost.
TEST_F(StandardErrorCapture, ConcurrentCallsWriteWholeLines) {
    StandardErrorEventLogger logger{ThermalLogComponent::agent};
    constexpr int threadCount = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&logger] {
            for (int i = 0; i < perThread; ++i) {
                logger.record(ThermalLogLevel::info, "agent.sample", {{"index", std::to_string(i)}});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::string expected;
    for (int i = 0; i < threadCount * perThread; ++i) {
        expected += "Orvella[agent] info agent.sample\n";
    }
    EXPECT_EQ(captured(), expected);
}

// Closing descriptor 2 makes the first write fail; the logger must absorb that failure without
// throwing. Only the second line may appear once dup2 has restored descriptor 2, so the lost line
// is not retried later.
TEST_F(StandardErrorCapture, AClosedStandardErrorLosesTheLineAndTheNextCallStillWorks) {
    StandardErrorEventLogger logger{ThermalLogComponent::helper};
    ASSERT_EQ(::close(STDERR_FILENO), 0);
    logger.record(ThermalLogLevel::error, "helper.lost");
    ASSERT_EQ(::dup2(capture_, STDERR_FILENO), STDERR_FILENO);
    logger.record(ThermalLogLevel::error, "helper.kept");
    EXPECT_EQ(captured(), "Orvella[helper] error helper.kept\n");
}

// The child writes to a pipe whose read end it has closed, which by default raises SIGPIPE and
// ends the process. Exit 2 means the pipe could not be set up, 3 means a SIGPIPE is still pending,
// and 0 means both writes returned normally.
TEST(StandardErrorEventLoggerTest, APipeWithoutReaderDoesNotEndTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) != STDERR_FILENO) {
            ::_exit(2);
        }
        ::close(ends[0]);
        StandardErrorEventLogger logger{ThermalLogComponent::agent};
        logger.record(ThermalLogLevel::error, "agent.first");
        logger.record(ThermalLogLevel::error, "agent.second");
        // No SIGPIPE may be left waiting for the process either.
        sigset_t pending;
        // sigpending lists signals that are blocked and waiting. A blocked SIGPIPE would not kill
        // the child, but it would show up here.
        sigemptyset(&pending);
        sigpending(&pending);
        ::_exit(sigismember(&pending, SIGPIPE) ? 3 : 0);
    }
    int status = 0;
    // waitForChild bounds the wait; an empty result means the child did not end in time.
    const auto ended = orvella::test::waitForChild(child);
    ASSERT_TRUE(ended) << "the child never ended";
    status = *ended;
    // If WIFEXITED is false, a signal such as SIGPIPE ended the child, and WTERMSIG names it.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace orvella
