#include <DomainModels/ProcessCounters.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace orvella {
namespace {

TEST(ProcessIdentityTest, MicrosecondsAreCappedAt999999) {
    const std::uint32_t cases[][2] = {
        {0, 0}, {999'999, 999'999}, {1'000'000, 999'999}, {4'294'967'295u, 999'999}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessIdentity(1, 2, c[0], "x", std::nullopt).startTimeMicroseconds(), c[1]);
    }
}

TEST(ProcessIdentityTest, IdentityIsPidAndStartTimeOnly) {
    const ProcessIdentity a(-1, 77, 5, "clang", "org.llvm.clang");
    const ProcessIdentity b(-1, 77, 5, "clang-17", std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProcessIdentity>{}(a), std::hash<ProcessIdentity>{}(b));
    EXPECT_NE(a, ProcessIdentity(-1, 77, 6, "clang", "org.llvm.clang"));
    // A reused process identifier with another start time is a new process.
    EXPECT_NE(a, ProcessIdentity(-1, 78, 5, "clang", "org.llvm.clang"));
    EXPECT_NE(a, ProcessIdentity(2, 77, 5, "clang", "org.llvm.clang"));

    std::unordered_set<ProcessIdentity> table{a};
    EXPECT_TRUE(table.contains(b));
    table.insert(ProcessIdentity(-1, 78, 5, "clang", std::nullopt));
    EXPECT_EQ(table.size(), 2u);
}

TEST(ProcessCountersTest, EqualityIgnoresDescriptiveIdentityFields) {
    const ProcessCounters base{ProcessIdentity(10, 1, 2, "a", std::nullopt), 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto renamed = base;
    renamed.identity = ProcessIdentity(10, 1, 2, "b", "com.example.b");
    EXPECT_EQ(base, renamed);
    auto withoutInstructions = base;
    withoutInstructions.instructions.reset();
    EXPECT_NE(base, withoutInstructions);
    auto moreWakeups = base;
    moreWakeups.wakeups += 1;
    EXPECT_NE(base, moreWakeups);
}

TEST(ProcessImpactTest, EqualityUsesIEEEScoresAndOrderedEvidence) {
    const ProcessImpact base{ProcessIdentity(10, 1, 2, "a", std::nullopt),
                             0.0,
                             0.5,
                             0.25,
                             0.125,
                             1,
                             0.75,
                             4096,
                             {"cpu", "wakeups"}};
    EXPECT_EQ(base.id(), base.identity);
    auto negativeZero = base;
    negativeZero.currentScore = -0.0;
    EXPECT_EQ(base, negativeZero);
    auto notANumber = base;
    notANumber.currentScore = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(notANumber, notANumber);
    auto reordered = base;
    reordered.evidence = {"wakeups", "cpu"};
    EXPECT_NE(base, reordered);
    auto renamed = base;
    renamed.identity = ProcessIdentity(10, 1, 2, "renamed", std::nullopt);
    EXPECT_EQ(base, renamed);
}

} // namespace
} // namespace orvella
