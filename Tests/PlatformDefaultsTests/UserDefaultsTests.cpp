// Defaults suites: the file-backed suite on a real temporary folder, and the in-memory fake.
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Support/BoundedWait.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

using test::permissionsOf;
using test::readFile;
using test::ScopedEnvironment;
using test::TemporaryFolder;
using test::writeFile;

// The same behaviour is expected of the file suite and of the fake.
class EverySuite : public testing::TestWithParam<bool> {
protected:
    // Builds a new suite on each call. The parameter true gives a file suite in this fixture's
    // temporary folder under Orvella, and false gives the in-memory fake. Both are returned as
    // UserDefaults, so each test body runs unchanged against either one.
    std::unique_ptr<UserDefaults> makeSuite() {
        if (GetParam()) {
            return std::make_unique<FileUserDefaults>("io.orvella.test", folder_.path() / "Orvella");
        }
        return std::make_unique<InMemoryUserDefaults>();
    }
    TemporaryFolder folder_;
};

// Covers each typed setter and getter, shows that writing a key again replaces its value, and
// shows that a removal touches only the named key.
TEST_P(EverySuite, StoresReplacesAndRemovesTypedValues) {
    auto suite = makeSuite();
    EXPECT_FALSE(suite->string("name"));
    EXPECT_TRUE(suite->setString("name", "balanced"));
    EXPECT_TRUE(suite->setData("blob", {0, 255, 7}));
    EXPECT_TRUE(suite->setInteger("count", -42));
    EXPECT_TRUE(suite->setBoolean("enabled", true));
    EXPECT_TRUE(suite->setString("name", "quiet"));
    EXPECT_EQ(suite->string("name"), "quiet");
    EXPECT_EQ(suite->data("blob"), (std::vector<std::uint8_t>{0, 255, 7}));
    EXPECT_EQ(suite->integer("count"), -42);
    EXPECT_EQ(suite->boolean("enabled"), true);
    // "name" holds a string, so asking for it as data gives nothing rather than a converted value.
    EXPECT_FALSE(suite->data("name")) << "another kind reads as absent";
    // A default-constructed PropertyListValue cannot be stored, and setValue reports this by
    // returning false.
    EXPECT_FALSE(suite->setValue("null", PropertyListValue()));
    EXPECT_TRUE(suite->removeValue("name"));
    // Removing a key that was never set still succeeds.
    EXPECT_TRUE(suite->removeValue("never-set"));
    EXPECT_FALSE(suite->string("name"));
    EXPECT_EQ(suite->integer("count"), -42);
}

// Runs every EverySuite test twice, named File for the parameter true and InMemory for false.
INSTANTIATE_TEST_SUITE_P(Suites, EverySuite, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "InMemory"; });

// Two objects on the same suite name see each other's keys, so each write has to build on the file
// rather than on state held per object. A different suite name gets its own file in the same
// folder.
TEST(FileUserDefaults, KeepsOnePrivateBinaryPropertyListPerSuiteSharedBetweenObjects) {
    TemporaryFolder folder;
    const fs::path directory = folder.path() / "config" / "Orvella";
    FileUserDefaults first("io.orvella.agent", directory);
    FileUserDefaults second("io.orvella.agent", directory);
    FileUserDefaults other("io.orvella.other", directory);
    ASSERT_TRUE(first.setString("a", "1"));
    ASSERT_TRUE(second.setString("b", "2"));
    ASSERT_TRUE(other.setString("a", "other"));
    EXPECT_EQ(first.string("b"), "2");
    EXPECT_EQ(second.string("a"), "1");
    EXPECT_EQ(first.path(), directory / "io.orvella.agent.plist");
    // The folder is created for its owner only, and the suite file is readable and writable by its
    // owner only.
    EXPECT_EQ(permissionsOf(directory), 0700u);
    EXPECT_EQ(permissionsOf(first.path()), 0600u);
    const std::string bytes = readFile(first.path());
    // The file has to parse as a binary property list that holds exactly this suite's two keys, a
    // and b.
    const PropertyListValue document =
        readBinaryPropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(document.dictionary().size(), 2u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 2);
}

// An XML property list found in the suite file is read, and the first write turns the whole file
// into binary while keeping its keys.
TEST(FileUserDefaults, ReadsASuiteWrittenAsXMLAndKeepsItsKeysOnTheNextChange) {
    TemporaryFolder folder;
    FileUserDefaults suite("suite", folder.path());
    writeFile(suite.path(), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>cooling.baseProfile</key><string>calm</string>
    <key>count</key><integer>3</integer>
</dict>
</plist>
)");
    EXPECT_EQ(suite.string("cooling.baseProfile"), "calm");
    ASSERT_TRUE(suite.setBoolean("enabled", true));
    EXPECT_EQ(suite.string("cooling.baseProfile"), "calm");
    EXPECT_EQ(suite.integer("count"), 3);
    EXPECT_EQ(suite.boolean("enabled"), true);
    // A binary property list starts with the eight bytes bplist00, so this shows that the write
    // changed the file's format.
    EXPECT_EQ(readFile(suite.path()).substr(0, 8), "bplist00");
}

// Collects the files set aside for a suite: those in the same folder whose names start with the
// suite file's name followed by .unreadable-, with any suffix after that.
std::vector<fs::path> keptAsideFiles(const fs::path& suiteFile) {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(suiteFile.parent_path())) {
        if (entry.path().filename().string().starts_with(suiteFile.filename().string() + ".unreadable-")) {
            kept.push_back(entry.path());
        }
    }
    return kept;
}

// A file this layer cannot read loses nothing: it is moved aside before the first write, once.
TEST(FileUserDefaults, MovesAnUnreadableFileAsideBeforeTheFirstWriteAndReportsItOnce) {
    // Nests 600 arrays inside one dictionary entry, deeper than the 512 levels named in the row
    // that uses it.
    const std::string deepArrays = std::string("<plist><dict><key>a</key>") + [] {
        std::string nested;
        for (int i = 0; i < 600; ++i) {
            nested += "<array>";
        }
        for (int i = 0; i < 600; ++i) {
            nested += "</array>";
        }
        return nested;
    }() + "</dict></plist>";
    // Each row writes one kind of unreadable file and names the reason its report has to carry.
    const struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } rows[] = {
        {"damaged binary", [](const fs::path& file) { writeFile(file, "bplist00 damaged"); }, "malformed"},
        {"nested deeper than 512", [&](const fs::path& file) { writeFile(file, deepArrays); }, "malformed"},
        {"text that is no property list", [](const fs::path& file) { writeFile(file, "key = value\n"); },
         "malformed"},
        {"an array, not a dictionary",
         [](const fs::path& file) { writeFile(file, "<plist><array><string>a</string></array></plist>"); },
         "not_a_dictionary"},
        {"over 16 MiB",
         [](const fs::path& file) {
             // Only the magic bytes are written, and growing the file one byte past 16 MiB leaves
             // its size as the only reason it is refused.
             writeFile(file, "bplist00");
             fs::resize_file(file, 16 * 1024 * 1024 + 1); // sparse: no disk space is used
         },
         "too_large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        std::vector<UnreadableDefaultsFile> reports;
        FileUserDefaults suite("suite", folder.path(),
                               [&](const UnreadableDefaultsFile& report) { reports.push_back(report); });
        // The file is made after the suite object exists, so it is first read by the calls below.
        row.make(suite.path());
        // The original is made readable by group and others, so the 0600 expected of the kept copy
        // cannot simply come from the original's mode.
        ASSERT_EQ(::chmod(suite.path().c_str(), 0644), 0);
        const std::string original = readFile(suite.path());

        // Reading or removing keys in an unreadable file neither moves it nor reports it; only a
        // write does.
        EXPECT_FALSE(suite.string("a"));
        EXPECT_TRUE(suite.removeValue("a"));
        EXPECT_EQ(readFile(suite.path()), original) << "reading and removing change nothing";
        EXPECT_TRUE(reports.empty());

        // The first write moves the file aside and reports it. The second write finds a readable
        // file, so it must add no kept copy and no report.
        ASSERT_TRUE(suite.setString("a", "fresh"));
        ASSERT_TRUE(suite.setString("b", "second"));
        EXPECT_EQ(suite.string("a"), "fresh");
        const std::vector<fs::path> kept = keptAsideFiles(suite.path());
        ASSERT_EQ(kept.size(), 1u);
        // The kept copy holds the original bytes unchanged.
        EXPECT_EQ(readFile(kept[0]), original);
        EXPECT_EQ(permissionsOf(kept[0]), 0600u);
        ASSERT_EQ(reports.size(), 1u) << "reported once";
        EXPECT_EQ(reports[0].file, suite.path());
        EXPECT_EQ(reports[0].reason, row.reason);
        EXPECT_EQ(reports[0].keptAs, kept[0]);
        // error stays 0 because the file could be read, only not understood.
        EXPECT_EQ(reports[0].error, 0);
    }
}

// Each unreadable file gets a kept name of its own. Here three damaged files, each followed by a
// write, leave three kept copies, and none of them overwrites another.
TEST(FileUserDefaults, KeepsEveryUnreadableFileUnderItsOwnName) {
    TemporaryFolder folder;
    FileUserDefaults suite("suite", folder.path());
    for (const char* damaged : {"bplist00 first", "bplist00 second", "bplist00 third"}) {
        writeFile(suite.path(), damaged);
        ASSERT_TRUE(suite.setString("a", damaged));
    }
    std::vector<std::string> kept;
    for (const fs::path& file : keptAsideFiles(suite.path())) {
        kept.push_back(readFile(file));
    }
    // The copies are sorted because directory_iterator visits files in an unspecified order.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"bplist00 first", "bplist00 second", "bplist00 third"}));
}

// Runs steps as an unprivileged user, since root opens and renames whatever it likes: in a child that
// drops to nobody when the tests run as root. The child's exit status is the number of failed checks.
int runUnprivileged(const fs::path& folder, const std::function<int()>& steps) {
    // When not running as root, permission checks already apply, so the steps run in this process.
    if (::geteuid() != 0) {
        return steps();
    }
    // The folder is handed to uid and gid 65534 before the fork, so that the child can still
    // create and rename files in it. The result 100 marks a failure at this step.
    if (::chown(folder.c_str(), 65534, 65534) != 0) {
        return 100;
    }
    // In the child, 101 marks a failed change of ids. _exit ends the forked copy without running
    // its destructors or exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(101);
        }
        // An exception from the steps becomes exit status 103 instead of propagating in the child.
        try {
            ::_exit(steps());
        } catch (...) {
            ::_exit(103);
        }
    }
    // A child that hangs is killed after a guard, and fails the test.
    const int status = orvella::test::waitForChild(child).value_or(-1);
    // A child that did not exit normally, or a wait that gave no status (seen as -1), counts as
    // failure 102.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

TEST(FileUserDefaults, MovesAsideAFileItMayNotOpenAndRefusesToWriteWhileItCannotMoveIt) {
    TemporaryFolder outer(0755);
    const fs::path directory = outer.path() / "Orvella";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    const int failures = runUnprivileged(directory, [&] {
        int failed = 0;
        const auto check = [&](bool passed) { failed += passed ? 0 : 1; };
        std::vector<UnreadableDefaultsFile> reports;
        FileUserDefaults suite("suite", directory,
                               [&](const UnreadableDefaultsFile& report) { reports.push_back(report); });
        check(suite.setString("kept", "yes"));
        // Mode 0 makes the suite file unreadable even to its own unprivileged owner, so the next
        // write has to move it aside.
        check(::chmod(suite.path().c_str(), 0) == 0);
        // The folder may not change: the file cannot be moved, so nothing is written.
        check(::chmod(directory.c_str(), 0500) == 0);
        // Both writes are refused, yet only one report is made. It has no kept name and carries
        // EACCES while the file cannot be moved.
        check(!suite.setString("a", "b"));
        check(!suite.setString("a", "b"));
        check(reports.size() == 1 && reports[0].reason == "read_failed" && !reports[0].keptAs &&
              reports[0].error == EACCES);
        // Once it can be moved, it is, and reported again.
        check(::chmod(directory.c_str(), 0700) == 0);
        check(suite.setString("a", "b"));
        check(reports.size() == 2 && reports[1].keptAs.has_value());
        const auto kept = keptAsideFiles(suite.path());
        check(kept.size() == 1 && permissionsOf(kept[0]) == 0600u);
        // A new object on the same suite reads the new key, so the write reached the file.
        check(FileUserDefaults("suite", directory).string("a") == "b");
        // The kept file still holds the old key.
        if (kept.size() == 1) {
            const std::string bytes = readFile(kept[0]);
            // The first key of the kept dictionary is kept, the key written before the file was
            // made unreadable.
            check(readBinaryPropertyList(
                      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
                      .dictionary()
                      .at(0)
                      .first == "kept");
        }
        return failed;
    });
    EXPECT_EQ(failures, 0);
}

// A symbolic link at the suite path is neither read through nor replaced by a write, and its
// target keeps only its own key.
TEST(FileUserDefaults, NeverFollowsOrReplacesASymbolicLink) {
    TemporaryFolder folder;
    FileUserDefaults target("target", folder.path());
    ASSERT_TRUE(target.setString("secret", "kept"));
    FileUserDefaults suite("suite", folder.path());
    fs::create_symlink(target.path(), suite.path());
    EXPECT_FALSE(suite.string("secret"));
    EXPECT_FALSE(suite.setString("a", "b"));
    EXPECT_TRUE(fs::is_symlink(suite.path()));
    EXPECT_EQ(target.string("secret"), "kept");
    EXPECT_FALSE(target.string("a"));
}

// A plain file stands where a parent folder is needed, so the folder cannot be made. The write
// returns false and the read finds nothing.
TEST(FileUserDefaults, ReportsFailureWhenTheFolderCannotBeMade) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    FileUserDefaults suite("suite", folder.path() / "file" / "Orvella");
    EXPECT_FALSE(suite.setString("a", "b"));
    EXPECT_FALSE(suite.string("a"));
}

// Without a folder argument, the suite file goes in Orvella under ORVELLA_CONFIG_HOME, and the
// path is taken while the variable is set. A suite name that is empty, a dot entry, or contains a
// slash throws invalid_argument.
TEST(FileUserDefaults, UsesTheDefaultsDirectoryAndRefusesSuiteNamesThatAreNotFileNames) {
    TemporaryFolder folder;
    const auto suite = [&] {
        ScopedEnvironment environment;
        environment.set("ORVELLA_CONFIG_HOME", folder.path().string());
        return FileUserDefaults("io.orvella.agent");
    }();
    EXPECT_EQ(suite.path(), folder.path() / "Orvella" / "io.orvella.agent.plist");
    for (const char* bad : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_THROW(FileUserDefaults(bad, folder.path()), std::invalid_argument) << bad;
    }
}

// openingSuite uses the first name when it is a file name and falls back to the second otherwise.
// When neither name is usable, it throws.
TEST(FileUserDefaults, OpeningASuiteFallsBackOnlyForANameThatIsNotAFileName) {
    TemporaryFolder folder;
    ScopedEnvironment environment;
    environment.set("ORVELLA_CONFIG_HOME", folder.path().string());
    const fs::path directory = folder.path() / "Orvella";
    EXPECT_EQ(FileUserDefaults::openingSuite("io.orvella.tests", "io.orvella.agent")->path(),
              directory / "io.orvella.tests.plist");
    EXPECT_EQ(FileUserDefaults::openingSuite("a/b", "io.orvella.agent")->path(),
              directory / "io.orvella.agent.plist");
    EXPECT_THROW(FileUserDefaults::openingSuite("a/b", ".."), std::invalid_argument);
}

// A folder the user opened for reading still holds the 0600 suite files; one others may write to does not.
TEST(FileUserDefaults, UsesAFolderOthersMayReadButNotOneOthersMayWrite) {
    // Folder modes 0700 and 0755 are accepted. Modes 0775 and 0777 let the group or others write,
    // so the write is refused.
    const struct Row {
        mode_t mode;
        bool stores;
    } rows[] = {{0700, true}, {0755, true}, {0775, false}, {0777, false}};
    for (const Row& row : rows) {
        TemporaryFolder folder;
        const fs::path directory = folder.path() / "Orvella";
        ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(directory.c_str(), row.mode), 0);
        FileUserDefaults suite("suite", directory);
        EXPECT_EQ(suite.setString("a", "b"), row.stores) << std::oct << row.mode;
        // A folder that already existed keeps its mode whether or not the write went through.
        EXPECT_EQ(permissionsOf(directory), row.mode) << "a folder that was there is left as it is";
    }
}

// setFailsWrites(true) makes both setting and removing fail and leaves the stored value as it was.
TEST(InMemoryUserDefaults, RefusesChangesWhileWritesFail) {
    InMemoryUserDefaults suite;
    ASSERT_TRUE(suite.setString("a", "1"));
    suite.setFailsWrites(true);
    EXPECT_FALSE(suite.setString("a", "2"));
    EXPECT_FALSE(suite.removeValue("a"));
    EXPECT_EQ(suite.string("a"), "1");
}

} // namespace
} // namespace orvella
