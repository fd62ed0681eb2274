/*
 * Checks that building a RotatingFileLogConfiguration validates its fields and throws
 * RotatingFileLogConfigurationException, whose error() names the check that failed. Values holds a
 * valid default set; each case changes some of its fields, and errorOf turns the outcome into an
 * optional error that is empty on success. The cases pin both ends of each accepted range, and
 * show that with several bad fields only the first failing check is reported, such as the folder
 * before the file name. A second test shows the folder is stored in normal form, while the other
 * fields, including the group, are kept as given and take part in equality.
 */
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace orvella {
namespace {

using Error = RotatingFileLogConfigurationError;

// The defaults pass every check, so a case that changes one field tests only that field's check.
struct Values {
    std::filesystem::path directory = "/var/log/Orvella";
    std::string fileName = "agent.log";
    std::string component = "agent";
    std::int64_t maximumFileBytes = 5242880;
    std::int64_t archiveCount = 5;
    std::int64_t directoryPermissions = 0700;
    std::int64_t filePermissions = 0600;
    std::optional<std::string> group;

    // Passes the fields to the constructor by position, in declaration order; any validation
    // failure throws from here.
    RotatingFileLogConfiguration make() const {
        return {directory,       fileName, component, maximumFileBytes, archiveCount, directoryPermissions,
                filePermissions, group};
    }
};

// An empty result means construction succeeded. Exceptions of any other type are not caught and
// fail the test.
std::optional<Error> errorOf(const Values& values) {
    try {
        values.make();
        return std::nullopt;
    } catch (const RotatingFileLogConfigurationException& exception) {
        return exception.error();
    }
}

TEST(RotatingFileLogConfigurationTests, ChecksRunInOrderAndTheFirstFailureDecides) {
    struct Case {
        const char* name;
        Values values;
        std::optional<Error> expected;
    };
    // Starts from the defaults and applies one change, so each case lists only its differences.
    auto with = [](auto change) {
        Values values;
        change(values);
        return values;
    };
    // Eighty characters is the longest accepted file name; one more is rejected.
    const std::string eighty(80, 'a');
    const Case cases[] = {
        {"defaults", Values{}, std::nullopt},
        {"relative folder", with([](Values& v) { v.directory = "logs/Orvella"; }),
         Error::directoryMustBeAbsoluteFileURL},
        {"empty folder", with([](Values& v) { v.directory = ""; }), Error::directoryMustBeAbsoluteFileURL},
        {"empty file name", with([](Values& v) { v.fileName = ""; }), Error::invalidFileName},
        {"hidden file", with([](Values& v) { v.fileName = ".hidden.log"; }), Error::invalidFileName},
        {"double dot", with([](Values& v) { v.fileName = "a..log"; }), Error::invalidFileName},
        {"space", with([](Values& v) { v.fileName = "app log"; }), Error::invalidFileName},
        {"slash", with([](Values& v) { v.fileName = "a/b.log"; }), Error::invalidFileName},
        {"non-ASCII", with([](Values& v) { v.fileName = "\xC3\xA9.log"; }), Error::invalidFileName},
        {"81 characters", with([&](Values& v) { v.fileName = eighty + "a"; }), Error::invalidFileName},
        {"80 characters", with([&](Values& v) { v.fileName = eighty; }), std::nullopt},
        {"empty component", with([](Values& v) { v.component = ""; }), Error::invalidComponent},
        {"component with dot first", with([](Values& v) { v.component = ".agent"; }), std::nullopt},
        {"16383 bytes", with([](Values& v) { v.maximumFileBytes = 16383; }), Error::invalidMaximumFileBytes},
        {"16384 bytes", with([](Values& v) { v.maximumFileBytes = 16384; }), std::nullopt},
        {"52428800 bytes", with([](Values& v) { v.maximumFileBytes = 52428800; }), std::nullopt},
        {"52428801 bytes", with([](Values& v) { v.maximumFileBytes = 52428801; }),
         Error::invalidMaximumFileBytes},
        {"0 archives", with([](Values& v) { v.archiveCount = 0; }), Error::invalidArchiveCount},
        {"1 archive", with([](Values& v) { v.archiveCount = 1; }), std::nullopt},
        {"10 archives", with([](Values& v) { v.archiveCount = 10; }), std::nullopt},
        {"11 archives", with([](Values& v) { v.archiveCount = 11; }), Error::invalidArchiveCount},
        {"folder 0o777", with([](Values& v) { v.directoryPermissions = 511; }), std::nullopt},
        {"folder 0o1000", with([](Values& v) { v.directoryPermissions = 512; }), Error::invalidPermissions},
        {"file -1", with([](Values& v) { v.filePermissions = -1; }), Error::invalidPermissions},
        {"empty group", with([](Values& v) { v.group = ""; }), Error::invalidGroupOwner},
        {"group adm", with([](Values& v) { v.group = "adm"; }), std::nullopt},
        {"all wrong", with([](Values& v) {
             v.directory = "relative";
             v.fileName = "";
             v.archiveCount = 0;
             v.group = "";
         }),
         Error::directoryMustBeAbsoluteFileURL},
        {"name and size wrong", with([](Values& v) {
             v.fileName = "..";
             v.maximumFileBytes = 0;
         }),
         Error::invalidFileName},
    };
    for (const auto& c : cases) {
        // Accepted ranges traced by the cases: maximum bytes 16384 to 52428800 inclusive, archives
        // 1 to 10, and permissions 0 to 0777 (511 passes, while 512 and -1 fail). A component may
        // start with a dot, unlike a file name.
        EXPECT_EQ(errorOf(c.values), c.expected) << c.name;
    }
}

// "/var//log/./x/../Orvella/" becomes "/var/log/Orvella": the double slash is merged, "." is
// dropped, "x/.." cancels out and the trailing slash goes. "/" stays "/".
TEST(RotatingFileLogConfigurationTests, FolderIsStoredInNormalFormAndTheRestUnchanged) {
    Values values;
    values.directory = "/var//log/./x/../Orvella/";
    values.group = "adm";
    const auto configuration = values.make();
    EXPECT_EQ(configuration.directoryURL(), std::filesystem::path{"/var/log/Orvella"});
    EXPECT_EQ(configuration.groupOwnerAccountName(), std::optional<std::string>{"adm"});
    EXPECT_EQ(configuration.maximumFileBytes(), 5242880);

    Values root;
    root.directory = "/";
    EXPECT_EQ(root.make().directoryURL(), std::filesystem::path{"/"});

    Values same;
    same.directory = "/var/log/Orvella";
    same.group = "adm";
    // Two configurations compare equal when they agree after normalisation. Dropping only the
    // group makes them unequal.
    EXPECT_EQ(same.make(), configuration);
    same.group = std::nullopt;
    EXPECT_FALSE(same.make() == configuration);
}

} // namespace
} // namespace orvella
