#include <AgentHelperIPC/Client/AgentHelperRequestIDSource.hpp>
#include <gtest/gtest.h>
#include <set>

namespace orvella {
namespace {

// Identifiers are random version-4 UUIDs, never repeated across the batches they are made in, and two
// sources (two processes) share none of them.
TEST(AgentHelperRequestIDSource, MakesDistinctVersion4IdentifiersFromAKeyOfItsOwn) {
    AgentHelperRequestIDSource source;
    AgentHelperRequestIDSource other;
    std::set<UUID> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto id = source.next();
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        EXPECT_TRUE(seen.insert(id).second) << i;
    }
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(seen.contains(other.next())) << i;
    }
}

} // namespace
} // namespace orvella
