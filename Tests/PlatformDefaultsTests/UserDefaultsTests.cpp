// Defaults suites: the file-backed suite on a real temporary folder, and the in-memory fake.
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;

using test::permissionsOf;
using test::readFile;
using test::ScopedEnvironment;
using test::TemporaryFolder;

// The same behaviour is expected of the file suite and of the fake.
class EverySuite : public testing::TestWithParam<bool> {
protected:
    std::unique_ptr<UserDefaults> makeSuite() {
        if (GetParam()) {
            return std::make_unique<FileUserDefaults>("io.orvella.test", folder_.path() / "Orvella");
        }
        return std::make_unique<InMemoryUserDefaults>();
    }
    TemporaryFolder folder_;
};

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
    EXPECT_FALSE(suite->data("name")) << "another kind reads as absent";
    EXPECT_FALSE(suite->setValue("null", PropertyListValue()));
    EXPECT_TRUE(suite->removeValue("name"));
    EXPECT_TRUE(suite->removeValue("never-set"));
    EXPECT_FALSE(suite->string("name"));
    EXPECT_EQ(suite->integer("count"), -42);
}

INSTANTIATE_TEST_SUITE_P(Suites, EverySuite, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "InMemory"; });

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
    EXPECT_EQ(permissionsOf(directory), 0700u);
    EXPECT_EQ(permissionsOf(first.path()), 0600u);
    const std::string bytes = readFile(first.path());
    const PropertyListValue document =
        readBinaryPropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(document.dictionary().size(), 2u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 2);
}

TEST(FileUserDefaults, ReadsADamagedFileAsEmptyAndReplacesItOnlyOnTheNextChange) {
    TemporaryFolder folder;
    FileUserDefaults suite("suite", folder.path());
    std::ofstream(suite.path()) << "bplist00 damaged";
    EXPECT_FALSE(suite.string("a"));
    EXPECT_TRUE(suite.removeValue("a"));
    EXPECT_EQ(readFile(suite.path()), "bplist00 damaged");
    EXPECT_TRUE(suite.setString("a", "fresh"));
    EXPECT_EQ(suite.string("a"), "fresh");
}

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

TEST(FileUserDefaults, ReportsFailureWhenTheFolderCannotBeMade) {
    TemporaryFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    FileUserDefaults suite("suite", folder.path() / "file" / "Orvella");
    EXPECT_FALSE(suite.setString("a", "b"));
    EXPECT_FALSE(suite.string("a"));
}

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

// A folder the user opened for reading still holds the 0600 suite files; one others may write to does not.
TEST(FileUserDefaults, UsesAFolderOthersMayReadButNotOneOthersMayWrite) {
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
        EXPECT_EQ(permissionsOf(directory), row.mode) << "a folder that was there is left as it is";
    }
}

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
