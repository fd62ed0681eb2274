// Which rows the evenly spaced history takes.
#include <TelemetryStore/TelemetrySamplingQuery.hpp>
#include <cmath>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using TelemetrySamplingQuery::sampledIndices;

// Each expectation follows round((total - 1) * k / (limit - 1)). For 5 of 43200 the step is
// 10799.75, so k = 2 gives 21599.5, which rounds up to 21600, and k = 3 gives 32399.25, which
// rounds down to 32399.
TEST(TelemetrySamplingIndices, KnownAnswers) {
    struct Case {
        std::int64_t limit;
        std::int64_t total;
        std::vector<std::int64_t> indices;
    };
    const std::vector<Case> cases{
        {2, 3, {0, 2}},        {3, 4, {0, 2, 3}}, // 1.5 rounds away from zero
        {3, 6, {0, 3, 5}},                        // 2.5 likewise
        {4, 10, {0, 3, 6, 9}}, {5, 43200, {0, 10800, 21600, 32399, 43199}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sampledIndices(c.limit, c.total), c.indices) << c.limit << " of " << c.total;
    }
}

TEST(TelemetrySamplingIndices, SpanTheTableWithDistinctRisingPositions) {
    // The pairs sit one row from the limit or span a trillion rows. Each result must hold exactly
    // limit positions, start at row 0, end at the last row and rise strictly, so no row is taken
    // twice.
    for (const auto& [limit, total] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {600, 601}, {600, 1000}, {599, 600}, {600, 43200}, {2, 1'000'000'000'000}, {600, 86400}}) {
        const auto indices = sampledIndices(limit, total);
        ASSERT_EQ(indices.size(), static_cast<std::size_t>(limit));
        EXPECT_EQ(indices.front(), 0);
        EXPECT_EQ(indices.back(), total - 1);
        for (std::size_t k = 1; k < indices.size(); ++k) {
            EXPECT_GT(indices[k], indices[k - 1]) << limit << " of " << total << " at " << k;
        }
    }
    // Checks each of the 600 positions against the rounding formula in double arithmetic.
    const auto indices = sampledIndices(600, 1000);
    for (std::size_t k = 0; k < indices.size(); ++k) {
        EXPECT_EQ(indices[k], static_cast<std::int64_t>(std::round(999.0 * static_cast<double>(k) / 599.0)));
    }
}

} // namespace
} // namespace orvella
