// Byte counts in the memory style: the unit, the fraction digits per unit and the move to the next unit.
#include <AppFeatures/Overview/MemoryByteCount.hpp>
#include <Support/EnglishLocale.hpp>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::memory_byte_count_tests {
namespace {

TEST(MemoryByteCountTest, UnitsAndDigits) {
    constexpr std::uint64_t kilo = 1024;
    constexpr std::uint64_t mega = kilo * kilo;
    constexpr std::uint64_t giga = mega * kilo;
    struct Case {
        std::uint64_t bytes;
        std::string text;
    };
    const std::vector<Case> cases{
        {0, "Zero KB"},
        {1, "1 byte"},
        {512, "512 bytes"},
        {1023, "1,023 bytes"},
        {kilo, "1 KB"},
        {kilo + kilo / 2, "2 KB"}, // no fraction digits for kilobytes; halves away from zero
        {1000 * kilo, "1,000 KB"},
        {mega - 1, "1 MB"}, // 1023.999 KB rounds to 1024 KB, so megabytes
        {mega + mega / 2, "1.5 MB"},
        {10 * mega, "10 MB"}, // no trailing zeros
        {1023 * mega + 900 * kilo, "1,023.9 MB"},
        {1023 * mega + 1000 * kilo, "1 GB"}, // 1023.98 MB rounds to 1024.0 MB
        {8 * giga, "8 GB"},
        {16 * giga, "16 GB"},
        {giga + giga / 4, "1.25 GB"},
        {giga + giga / 10, "1.1 GB"},
        {5 * giga * kilo / 2, "2.5 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "8 EB"}, // counted as the largest signed 64-bit value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(memoryByteCount(c.bytes).toStdString(), c.text);
    }
}

TEST(MemoryByteCountTest, FollowsTheLocalesDigits) {
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(memoryByteCount(1536 * 1024, german).toStdString(), "1,5 MB");
    EXPECT_EQ(memoryByteCount(1000 * 1024, german).toStdString(), "1.000 KB");
}

} // namespace
} // namespace orvella::memory_byte_count_tests
