// Account look-ups against this machine's own databases: what exists is found both ways, what does
// not is none.
#include <Platform/Posix/Accounts.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orvella {
namespace {

TEST(AccountsTests, FindsTheRunningUserByIdentifierAndByName) {
    const auto byID = posix::userWithID(::getuid());
    if (!byID) {
        GTEST_SKIP() << "the running user has no account entry";
    }
    EXPECT_EQ(byID->userID, ::getuid());
    const auto byName = posix::userNamed(byID->name);
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->userID, byID->userID);
    EXPECT_EQ(byName->homeDirectory, byID->homeDirectory);
}

TEST(AccountsTests, FindsTheRootGroupAndNothingForUnknownNames) {
    const auto root = posix::groupNamed("root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->groupID, 0u);
    EXPECT_FALSE(posix::groupNamed("orvella-no-such-group"));
    EXPECT_FALSE(posix::userNamed("orvella-no-such-user"));
}

} // namespace
} // namespace orvella
