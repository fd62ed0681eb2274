/*
 * Exercises RotatingFileLogger, which cleans each event, encodes it as one JSON line and appends
 * it to a current file. When a line would not fit, the older contents move through numbered
 * archives. The fixture builds loggers over a temporary folder with a manual wall clock and a
 * fixed process id, so every field of a written record is known and lines can be decoded back with
 * decodeThermalLogRecord. Helpers size metadata so that a line has an exact byte length, letting
 * the tests hit the rotation limit to the byte. The tests also cover permissions and group, links
 * and non-regular entries, lines too long to fit, running out of descriptors, files replaced
 * behind the logger, and concurrent writers.
 */
#include <Support/ManualWallClock.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogger.hpp>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::permissionsOf;
using test::readFile;
using test::writeFile;

// Both values go into every record, so expected records can be written out in full.
const WallClockTime fixedTime{std::chrono::seconds{1797100205}};
constexpr std::int32_t fixedProcess = 4242;
const std::string fire = "\xF0\x9F\x94\xA5"; // one character, four bytes

class RotatingFileLoggerTests : public ::testing::Test {
public:
    // The Logs folder under the temporary root is not created by the fixture, so a logger made
    // without further setup must create it.
    fs::path folder() const { return temporary.path() / "Logs"; }
    fs::path current() const { return folder() / "agent.log"; }
    fs::path archive(int index) const { return folder() / ("agent.log." + std::to_string(index)); }

    RotatingFileLogConfiguration configuration(std::int64_t maximumBytes = 16384, std::int64_t archives = 5,
                                               std::optional<std::string> group = std::nullopt) const {
        return {folder(), "agent.log", "agent", maximumBytes, archives, 0700, 0600, std::move(group)};
    }

    std::unique_ptr<RotatingFileLogger> makeLogger(std::int64_t maximumBytes = 16384,
                                                   std::int64_t archives = 5,
                                                   std::optional<std::string> group = std::nullopt) const {
        return std::make_unique<RotatingFileLogger>(configuration(maximumBytes, archives, std::move(group)),
                                                    std::make_shared<test::ManualWallClock>(fixedTime),
                                                    fixedProcess);
    }

    // Size of the encoded record the logger writes for event "e" with this metadata; the tests
    // compare it with the bytes found in the file.
    static std::size_t lineLength(const EventMetadata& metadata) {
        return encodeJSONLine({1, fixedTime, "agent", ThermalLogLevel::info, "e", fixedProcess, metadata})
            .size();
    }

    // A value of exactly `bytes` bytes in at most 256 characters, so the sanitiser keeps it whole.
    static std::string valueOfBytes(std::size_t bytes) {
        if (bytes <= 256) {
            return std::string(bytes, 'x');
        }
        // Uses four-byte characters to fit many bytes into few characters. For 300 bytes, wide is
        // (300 - 256 + 2) / 3 = 15: that is 60 bytes of fire plus 240 'x', or 255 characters. For
        // 1024 bytes, wide is 256 fires and no 'x', or 256 characters.
        const std::size_t wide = (bytes - 256 + 2) / 3;
        std::string value;
        for (std::size_t i = 0; i < wide; ++i) {
            value += fire;
        }
        return value + std::string(bytes - 4 * wide, 'x');
    }

    // Metadata whose line, for the event "e", is exactly `length` bytes long.
    static EventMetadata metadataForLine(std::size_t length) {
        EventMetadata metadata;
        // Adds entries k00, k01 and so on, which keep sorted order. Each key is first stored with
        // an empty value, so lineLength already counts its key and quoting; the value then fills
        // the remaining gap, at most 1024 bytes per entry. Sixteen entries is all the sanitiser
        // keeps.
        for (int entry = 0; entry < 16 && lineLength(metadata) < length; ++entry) {
            const std::string key = "k" + std::string(entry < 10 ? "0" : "") + std::to_string(entry);
            metadata[key] = "";
            metadata[key] = valueOfBytes(std::min<std::size_t>(length - lineLength(metadata), 1024));
        }
        // Fails the calling test if sixteen entries could not reach the requested length exactly.
        EXPECT_EQ(lineLength(metadata), length);
        return metadata;
    }

    test::TemporaryFolder temporary;
};

// The event is trimmed and cleaned, "document_path" is dropped as a denied key, and "error.type"
// is renamed. The raw line shows '/' escaped as "\/", while decoding gives back "a/b".
TEST_F(RotatingFileLoggerTests, WritesOneCleanedRecordPerEvent) {
    auto logger = makeLogger();
    logger->record(ThermalLogLevel::warning, "  Agent Start!  ",
                   {{"error.type", "a/b"}, {"document_path", "/home/someone/secret.txt"}, {"outcome", "ok"}});
    logger->record(ThermalLogLevel::info, "agent.second");

    std::istringstream lines{readFile(current())};
    std::string line;
    std::getline(lines, line);
    EXPECT_NE(line.find(R"("error_type":"a\/b")"), std::string::npos) << line;
    EXPECT_EQ(decodeThermalLogRecord(line), (ThermalLogRecord{1,
                                                              fixedTime,
                                                              "agent",
                                                              ThermalLogLevel::warning,
                                                              "Agent_Start",
                                                              fixedProcess,
                                                              {{"error_type", "a/b"}, {"outcome", "ok"}}}));
    std::getline(lines, line);
    EXPECT_EQ(
        decodeThermalLogRecord(line),
        (ThermalLogRecord{1, fixedTime, "agent", ThermalLogLevel::info, "agent.second", fixedProcess, {}}));
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(logger->currentFileURL(), current());
    // Archive indexes are valid from 1 to the archive count of 5; 0 and 6 give no path.
    EXPECT_EQ(logger->archiveURL(1), archive(1));
    EXPECT_EQ(logger->archiveURL(5), archive(5));
    EXPECT_EQ(logger->archiveURL(0), std::nullopt);
    EXPECT_EQ(logger->archiveURL(6), std::nullopt);
}

// Ill-formed input is repaired rather than dropped: a bad byte in the event becomes '_', and a bad
// byte in a value becomes the replacement character.
TEST_F(RotatingFileLoggerTests, IllFormedTextFromACallerIsRepairedNotLost) {
    auto logger = makeLogger();
    logger->record(ThermalLogLevel::info, "agent.\xFFstart", {{"reason", "bad \xC3 byte"}});
    const auto record = decodeThermalLogRecord(readFile(current()));
    EXPECT_EQ(record.event, "agent._start");
    EXPECT_EQ(record.metadata.at("reason"), "bad \xEF\xBF\xBD byte");
}

// Loose modes on an existing folder, current file and archive are tightened to 0700 and 0600 when
// the logger is built. The group checks run only as root, because otherwise no group is
// configured; the expected group is compared by its fixed id.
TEST_F(RotatingFileLoggerTests, PermissionsAndGroupAreEnforcedAtStartAndOnEveryWrite) {
    const bool root = ::geteuid() == 0;
    const std::optional<std::string> group = root ? std::optional<std::string>{"adm"} : std::nullopt;
    const gid_t adm = 4;
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    writeFile(current(), "old\n");
    writeFile(archive(3), "older\n");
    ::chmod(current().c_str(), 0644);
    ::chmod(archive(3).c_str(), 0666);

    auto logger = makeLogger(16384, 5, group);
    EXPECT_EQ(permissionsOf(folder()), 0700u);
    EXPECT_EQ(permissionsOf(current()), 0600u);
    EXPECT_EQ(permissionsOf(archive(3)), 0600u);
    if (root) {
        EXPECT_EQ(test::groupOf(folder()), adm);
        EXPECT_EQ(test::groupOf(archive(3)), adm);
    }

    ::chmod(current().c_str(), 0604);
    if (root) {
        ASSERT_EQ(::chown(current().c_str(), static_cast<uid_t>(-1), 0), 0);
    }
    logger->record(ThermalLogLevel::info, "agent.tick");
    EXPECT_EQ(permissionsOf(current()), 0600u);
    if (root) {
        EXPECT_EQ(test::groupOf(current()), adm);
    }

    // A file the logger creates gets the exact bits whatever the umask.
    fs::remove(current());
    // A umask of 0477 also clears the owner read bit, so a creation mode alone would give 0200;
    // the check still expects 0600.
    const mode_t previous = ::umask(0077 | 0400);
    logger->record(ThermalLogLevel::info, "agent.tick");
    ::umask(previous);
    EXPECT_EQ(permissionsOf(current()), 0600u);
}

// A record rotates only when the existing bytes plus the line exceed 16384. Here 16000 + 400 =
// 16400 rotates, 16000 + 384 = 16384 fits exactly, and a full 16384-byte line fits a missing or
// empty file. The same line onto one byte would make 16385, so that byte is archived.
TEST_F(RotatingFileLoggerTests, RotatesOnlyWhenTheLineWouldNotFit) {
    struct Case {
        const char* name;
        std::optional<std::size_t> existingBytes; // none: no current file
        std::size_t lineBytes;
        bool rotates;
        bool written;
    };
    const Case cases[] = {
        {"400 bytes onto 16000", 16000, 400, true, true},
        {"384 bytes fill 16000 exactly", 16000, 384, false, true},
        {"a full line into a missing file", std::nullopt, 16384, false, true},
        {"a full line into an empty file", 0, 16384, false, true},
        {"a full line onto one byte", 1, 16384, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        const std::string existing = c.existingBytes ? std::string(*c.existingBytes, 'o') : std::string{};
        if (c.existingBytes) {
            writeFile(current(), existing);
        }
        auto logger = makeLogger();
        const auto metadata = metadataForLine(c.lineBytes);
        logger->record(ThermalLogLevel::info, "e", metadata);
        // After a rotation the new file holds only the line; otherwise the line follows the
        // existing bytes.
        const std::string line = readFile(current()).substr(c.rotates ? 0 : existing.size());
        EXPECT_EQ(line.size(), c.lineBytes);
        EXPECT_EQ(decodeThermalLogRecord(line).metadata, metadata);
        EXPECT_EQ(fs::exists(archive(1)), c.rotates);
        if (c.rotates) {
            EXPECT_EQ(readFile(archive(1)), existing);
        } else {
            EXPECT_EQ(fs::file_size(current()), existing.size() + c.lineBytes);
        }
    }
}

// The value is a single character of 20001 bytes, so the 256-character cut keeps it whole and the
// line can never fit 16384 bytes. The record is dropped: no rotation happens and the 16000
// existing bytes stay.
TEST_F(RotatingFileLoggerTests, DropsALineLongerThanTheLimitWithoutTouchingAnyFile) {
    fs::create_directories(folder());
    writeFile(current(), std::string(16000, 'o'));
    auto logger = makeLogger();
    std::string oneLongCharacter = "e";
    for (int i = 0; i < 10000; ++i) {
        oneLongCharacter += "\xCC\x81"; // U+0301 COMBINING ACUTE ACCENT
    }
    logger->record(ThermalLogLevel::info, "e", {{"v", oneLongCharacter}});
    EXPECT_EQ(readFile(current()), std::string(16000, 'o'));
    EXPECT_FALSE(fs::exists(archive(1)));
}

// The current file starts at 7 + 16380 = 16387 bytes, above the limit, so any record rotates. Each
// existing archive moves up one index and missing ones stay missing, so a gap survives. Whatever
// would pass the archive count is dropped, and indexes up to 6 are checked for strays.
TEST_F(RotatingFileLoggerTests, RotationMovesTheChainDownAndDropsTheOldest) {
    struct Case {
        const char* name;
        std::int64_t archives;
        std::vector<int> present;
        std::map<int, std::string> expected; // archive index to former name ("current" or "N")
    };
    const Case cases[] = {
        {"one archive", 1, {1}, {{1, "current"}}},
        {"gap in the chain", 5, {2}, {{1, "current"}, {3, "2"}}},
        {"full chain", 5, {1, 2, 3, 4, 5}, {{1, "current"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        writeFile(current(), "current" + std::string(16380, '.'));
        for (const int index : c.present) {
            writeFile(archive(index), std::to_string(index));
        }
        auto logger = makeLogger(16384, c.archives);
        logger->record(ThermalLogLevel::info, "agent.tick");
        for (int index = 1; index <= 6; ++index) {
            const auto found = c.expected.find(index);
            if (found == c.expected.end()) {
                EXPECT_FALSE(fs::exists(archive(index))) << index;
            } else {
                EXPECT_EQ(readFile(archive(index)).substr(0, found->second.size()), found->second) << index;
            }
        }
        EXPECT_EQ(decodeThermalLogRecord(readFile(current())).event, "agent.tick");
    }
}

// Building a logger throws when the current file or an archive slot (here 2, 3 and the last, 5) is
// a link, a FIFO or a directory. It also throws when the folder is a link or a regular file, when
// the folder cannot be created, or when the group does not exist.
TEST_F(RotatingFileLoggerTests, RefusesToStartOnLinksAndNonRegularFiles) {
    struct Case {
        const char* name;
        std::function<void(const RotatingFileLoggerTests&)> arrange;
    };
    const Case cases[] = {
        {"current file is a link",
         [](const auto& t) {
             writeFile(t.temporary.path() / "target", "keep");
             fs::create_symlink(t.temporary.path() / "target", t.current());
         }},
        {"archive is a link to a directory",
         [](const auto& t) { fs::create_directory_symlink(t.temporary.path(), t.archive(2)); }},
        {"archive is a FIFO", [](const auto& t) { ASSERT_EQ(::mkfifo(t.archive(3).c_str(), 0600), 0); }},
        {"archive is a directory", [](const auto& t) { fs::create_directory(t.archive(5)); }},
        {"folder is a link to a directory",
         [](const auto& t) {
             fs::remove(t.folder());
             fs::create_directory(t.temporary.path() / "real");
             fs::create_directory_symlink(t.temporary.path() / "real", t.folder());
         }},
        {"folder is a regular file",
         [](const auto& t) {
             fs::remove(t.folder());
             writeFile(t.folder(), "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Logs folder so that earlier arrangements do not leak into
        // it.
        fs::remove_all(temporary.path());
        fs::create_directories(folder());
        c.arrange(*this);
        EXPECT_THROW(makeLogger(), std::exception);
    }
    // A folder that cannot be created at all: its parent is a regular file.
    fs::remove_all(temporary.path());
    fs::create_directories(temporary.path());
    writeFile(temporary.path() / "file", "");
    EXPECT_THROW(
        RotatingFileLogger(RotatingFileLogConfiguration{temporary.path() / "file" / "Logs", "agent.log",
                                                        "agent", 16384, 5, 0700, 0600, std::nullopt}),
        std::exception);
    EXPECT_THROW(makeLogger(16384, 5, std::string{"no-such-group-here"}), std::exception);
}

// While a link sits at the current path, or a directory blocks the oldest archive during a needed
// rotation, records are dropped. Nothing is written through the link, and the current file is left
// unchanged. Once the entry is removed, the next record is written.
TEST_F(RotatingFileLoggerTests, ABlockingEntryDropsEventsUntilItIsRemoved) {
    struct Case {
        const char* name;
        std::function<void(const RotatingFileLoggerTests&)> block;
        std::function<void(const RotatingFileLoggerTests&)> unblock;
    };
    const Case cases[] = {
        {"link at the current file",
         [](const auto& t) {
             fs::remove(t.current());
             fs::create_symlink(t.temporary.path() / "target", t.current());
         },
         [](const auto& t) { fs::remove(t.current()); }},
        {"directory in place of the oldest archive when rotating",
         [](const auto& t) {
             // 16380 bytes plus any record exceed 16384, so the next record must rotate, and
             // archive 4 would have to move onto the directory at 5.
             writeFile(t.current(), std::string(16380, '.'));
             fs::create_directory(t.archive(5));
             writeFile(t.archive(4), "4");
         },
         [](const auto& t) { fs::remove(t.archive(5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(temporary.path());
        fs::create_directories(temporary.path());
        writeFile(temporary.path() / "target", "untouched");
        auto logger = makeLogger();
        logger->record(ThermalLogLevel::info, "agent.before");
        c.block(*this);
        // The file is read only when it is not a link, since reading through the link would return
        // the target's contents.
        const auto before = fs::is_symlink(current()) ? std::string{} : readFile(current());
        logger->record(ThermalLogLevel::info, "agent.dropped");
        logger->record(ThermalLogLevel::info, "agent.dropped");
        EXPECT_EQ(readFile(temporary.path() / "target"), "untouched");
        if (!fs::is_symlink(current())) {
            EXPECT_EQ(readFile(current()), before);
        }
        c.unblock(*this);
        logger->record(ThermalLogLevel::info, "agent.after");
        // The link was removed, or the rotation went through: the current file holds just this line.
        EXPECT_EQ(decodeThermalLogRecord(readFile(current())).event, "agent.after");
    }
}

// Takes every descriptor this process has left (below a lowered limit) and gives them back when it goes.
class AllDescriptorsTaken {
public:
    // Lowers the soft limit to at most 512 so the loop stays short, then dups descriptor 2 until
    // dup fails. exhausted_ is true only if that failure was EMFILE. The destructor closes every
    // taken descriptor before restoring the saved limit.
    AllDescriptorsTaken() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO)) {
            taken_.push_back(fd);
        }
        exhausted_ = errno == EMFILE;
    }
    ~AllDescriptorsTaken() {
        for (const int fd : taken_) {
            ::close(fd);
        }
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    AllDescriptorsTaken(const AllDescriptorsTaken&) = delete;
    AllDescriptorsTaken& operator=(const AllDescriptorsTaken&) = delete;

    bool exhausted() const { return exhausted_; }

private:
    rlimit saved_{};
    std::vector<int> taken_;
    bool exhausted_ = false;
};

// Lines starting with "{" are decoded to their event and other lines are kept as they are, so
// filler lines can be compared too.
std::vector<std::string> eventsIn(const fs::path& file) {
    std::vector<std::string> events;
    std::istringstream stream{readFile(file)};
    for (std::string line; std::getline(stream, line);) {
        events.push_back(line.starts_with("{") ? decodeThermalLogRecord(line).event : line);
    }
    return events;
}

// The current file stays open between events: an event still reaches it when the process has no
// descriptor left, also across a rotation; a file moved or removed behind the logger is opened afresh.
TEST_F(RotatingFileLoggerTests, EventsReachTheFileWithoutAFreeDescriptorAndAfterItWasReplaced) {
    auto logger = makeLogger();
    logger->record(ThermalLogLevel::info, "agent.first");
    {
        AllDescriptorsTaken taken;
        ASSERT_TRUE(taken.exhausted());
        // No descriptor is free here, so this record can land only through a file that is still
        // open from the first record.
        logger->record(ThermalLogLevel::error, "agent.out_of_descriptors");
    }
    EXPECT_EQ(eventsIn(current()), (std::vector<std::string>{"agent.first", "agent.out_of_descriptors"}));

    // Filled to just below the limit, so that the next event rotates first.
    {
        std::ofstream out{current(), std::ios::binary | std::ios::app};
        // Pads the file to 15 bytes below 16384, including the newline, so the next record, which
        // is longer, must rotate while no descriptor is free.
        out << std::string(16384 - 16 - fs::file_size(current()), '.') << "\n";
    }
    {
        AllDescriptorsTaken taken;
        ASSERT_TRUE(taken.exhausted());
        logger->record(ThermalLogLevel::error, "agent.rotated_out_of_descriptors");
    }
    EXPECT_EQ(eventsIn(current()), std::vector<std::string>{"agent.rotated_out_of_descriptors"});
    EXPECT_EQ(eventsIn(archive(1)).front(), "agent.first");

    // After the rename, the logger writes to a new file at the current path and not to moved.log,
    // which keeps only its one record. After the removal, another fresh file holds just the last
    // event.
    fs::rename(current(), temporary.path() / "moved.log");
    logger->record(ThermalLogLevel::info, "agent.after_moving");
    fs::remove(current());
    logger->record(ThermalLogLevel::info, "agent.after_removing");
    EXPECT_EQ(eventsIn(current()), std::vector<std::string>{"agent.after_removing"});
    EXPECT_EQ(eventsIn(temporary.path() / "moved.log"),
              std::vector<std::string>{"agent.rotated_out_of_descriptors"});
}

TEST_F(RotatingFileLoggerTests, ConcurrentEventsNeverInterleave) {
    struct Case {
        std::int64_t maximumBytes;
        bool keepsEverything;
    };
    // With a 52428800 limit nothing rotates, so all 2400 lines must survive. With 16384 and 10
    // archives, rotation drops the oldest lines, so only the per-file size limit and whole,
    // decodable lines are checked.
    for (const auto& c : {Case{52428800, true}, Case{16384, false}}) {
        fs::remove_all(folder());
        auto logger = makeLogger(c.maximumBytes, 10);
        constexpr int threads = 8;
        constexpr int events = 300;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (int e = 0; e < events; ++e) {
                    logger->record(ThermalLogLevel::info, "agent.thread",
                                   {{"thread", std::to_string(t)}, {"padding", std::string(200, 'p')}});
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        std::size_t lines = 0;
        // Every file in the folder, whether current or archive, must stay within the limit, and
        // each of its lines must decode as a complete record.
        for (const auto& entry : fs::directory_iterator{folder()}) {
            EXPECT_LE(fs::file_size(entry.path()), static_cast<std::uintmax_t>(c.maximumBytes));
            std::istringstream stream{readFile(entry.path())};
            for (std::string line; std::getline(stream, line); ++lines) {
                EXPECT_EQ(decodeThermalLogRecord(line).event, "agent.thread");
            }
        }
        if (c.keepsEverything) {
            EXPECT_EQ(lines, static_cast<std::size_t>(threads * events));
        }
    }
}

} // namespace
} // namespace orvella
