// The order names are shown in: numeric runs, letter case ignored, accents and the locale's own letters.
#include <Platform/Text/LocalizedStandardOrder.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <gtest/gtest.h>

namespace orvella::text {
namespace {

// Numeric runs compare by value (2 before 10), case alone compares equal, an unaccented word comes
// before its accented form, and the empty string comes first. Under "C" and an unknown locale,
// case is still ignored.
TEST(LocalizedStandardOrder, OrdersNamesAsPeopleReadThem) {
    const struct Row {
        const char* locale;
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"en_US.UTF-8", "Fan 2", "Fan 10", -1},
        {"en_US.UTF-8", "apple", "Banana", -1},
        {"en_US.UTF-8", "Quiet", "quiet", 0},
        {"en_US.UTF-8", "resume", "r\xC3\xA9sum\xC3\xA9", -1},
        {"en_US.UTF-8", "", "a", -1},
        {"C", "Zed", "apple", 1},
        {"sv_SE.UTF-8", "\xC3\xB6ster", "zebra", 1}, // ö after z in Swedish
        {"de-DE", "\xC3\xB6ster", "zebra", -1},      // and before it in German
        {"xx_NOWHERE", "b", "A", 1},
    };
    for (const Row& row : rows) {
        const LocalizedStandardOrder order(row.locale);
        const int result = order.compare(row.a, row.b);
        // compare only promises a sign, so the result is reduced to -1, 0 or 1 first.
        EXPECT_EQ((result > 0) - (result < 0), row.expected) << row.locale << ": " << row.a << " / " << row.b;
        // operator() is a strict less-than, true only where the expected sign is negative.
        EXPECT_EQ(order(row.a, row.b), row.expected < 0);
    }
}

// LC_COLLATE outranks LANG and LC_ALL outranks both; the locale is read at construction, so each
// order is built after the variables change.
TEST(LocalizedStandardOrder, TakesTheCurrentLocaleFromTheEnvironment) {
    test::ScopedEnvironment environment;
    // Unset first so an LC_ALL from the outer environment cannot override LC_COLLATE.
    environment.set("LC_ALL", std::nullopt);
    environment.set("LC_COLLATE", "sv_SE.UTF-8");
    environment.set("LANG", "de_DE.UTF-8");
    EXPECT_GT(LocalizedStandardOrder().compare("\xC3\xB6", "z"), 0);
    environment.set("LC_ALL", "de_DE.UTF-8");
    EXPECT_LT(LocalizedStandardOrder().compare("\xC3\xB6", "z"), 0);
}

// Ill-formed bytes must compare without throwing, and identical bad input compares equal.
TEST(LocalizedStandardOrder, ComparesIllFormedTextWithoutFailing) {
    const LocalizedStandardOrder order("en");
    EXPECT_EQ(order.compare("a\xFF", "a\xFF"), 0);
    EXPECT_LT(order.compare("a", "b\xC3"), 0);
}

} // namespace
} // namespace orvella::text
