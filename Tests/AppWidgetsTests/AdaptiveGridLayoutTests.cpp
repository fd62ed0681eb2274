// The adaptive grid: how many columns a width holds, how wide they are, and where the items land.
#include <AppWidgets/Kit/AdaptiveGridLayout.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace orvella::adaptive_grid_layout_tests {
namespace {

constexpr AdaptiveGridLayout::Columns cardColumns{.minimumWidth = 150, .maximumWidth = 220, .spacing = 10};

TEST(AdaptiveGridLayout, FitsColumnsOfTheMinimumAndWidensThemUpToTheMaximum) {
    struct Case {
        int width;
        int columns;
        int columnWidth;
    };
    const Case cases[] = {
        {150, 1, 150}, // exactly one minimum column
        {100, 1, 100}, // narrower than the minimum: one column takes what there is
        {300, 1, 220}, // one column, held at the maximum
        {309, 1, 220}, // one short of room for a second column
        {469, 2, 220}, // two columns held at the maximum
        {310, 2, 150}, // two minimum columns and their spacing
        {470, 3, 150}, {680, 4, 162}, {1000, 6, 158}, {0, 1, 0},
    };
    const AdaptiveGridLayout layout(cardColumns);
    for (const Case& c : cases) {
        EXPECT_EQ(layout.columnCount(c.width), c.columns) << c.width;
        EXPECT_EQ(layout.columnWidth(c.width), c.columnWidth) << c.width;
    }
}

TEST(AdaptiveGridLayout, PlacesShownItemsRowByRowFromTheLeadingEdge) {
    QWidget owner;
    auto* layout = new AdaptiveGridLayout(cardColumns, &owner);
    std::vector<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        auto* item = new QWidget(&owner);
        // The third item is the tallest of the first row and sets its height.
        item->setMinimumHeight(i == 2 ? 120 : 94);
        layout->addWidget(item);
        items.push_back(item);
    }
    items[1]->hide(); // a hidden item takes no cell
    owner.resize(470, 400);
    owner.show();
    QApplication::processEvents();

    // 470 wide: three columns of 150.
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 150, 120));
    EXPECT_EQ(items[2]->geometry(), QRect(160, 0, 150, 120));
    EXPECT_EQ(items[3]->geometry(), QRect(320, 0, 150, 120));
    EXPECT_EQ(items[4]->geometry(), QRect(0, 130, 150, 94));
    EXPECT_EQ(layout->heightForWidth(470), 120 + 10 + 94);

    // 469 wide: two columns, held at 220 and kept to the leading edge.
    owner.resize(469, 400);
    QApplication::processEvents();
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 220, 120));
    EXPECT_EQ(items[2]->geometry(), QRect(230, 0, 220, 120));
    EXPECT_EQ(items[3]->geometry(), QRect(0, 130, 220, 94));
    EXPECT_EQ(items[4]->geometry(), QRect(230, 130, 220, 94));
}

} // namespace
} // namespace orvella::adaptive_grid_layout_tests
