// The tray item's picture at the sizes trays give it: the number stands apart from the thermometer, as tall
// as a tray's text at least.
#include "AppTestSupport.hpp"

#include <AppWidgets/Shell/StatusItemIcon.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// A pixel the eye takes for ink, antialiased edges included.
bool inked(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 40;
}

bool inkedColumn(const QImage& image, int x) {
    for (int y = 0; y < image.height(); ++y) {
        if (inked(image, x, y)) {
            return true;
        }
    }
    return false;
}

// The picture's inked columns in runs, left to right: [first, last].
std::vector<std::pair<int, int>> inkedRuns(const QImage& image) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (!inkedColumn(image, x)) {
            continue;
        }
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

// The inked rows' span within the columns.
int inkedHeight(const QImage& image, int fromX, int toX) {
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x <= toX; ++x) {
            if (inked(image, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom - top + 1;
}

TEST(StatusItemIcon, TheNumberStandsApartFromTheThermometerAndIsLegibleAtTraySizes) {
    struct Case {
        QString title;
        // Of the side: a tray's text is about half as tall as the tray.
        double smallestHeight;
    };
    for (const int side : {22, 24, 32}) {
        for (const Case& row : {Case{QStringLiteral("71\u00B0"), 0.45}, Case{QStringLiteral("9\u00B0"), 0.45},
                                Case{QStringLiteral("105\u00B0"), 0.3}}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(row.title).arg(side).toStdString());
            const QImage image = statusItemImage(row.title, Qt::black, side);
            ASSERT_EQ(image.size(), QSize(side, side));
            const auto runs = inkedRuns(image);
            // The thermometer in the left third, then at least one clear column, then the digits.
            ASSERT_GE(runs.size(), 2u);
            const int thermometerEnd = runs.front().second;
            EXPECT_LE(thermometerEnd, side / 3);
            EXPECT_GE(runs[1].first - thermometerEnd, 2);
            const int digitsHeight = inkedHeight(image, runs[1].first, side - 1);
            EXPECT_GE(digitsHeight, row.smallestHeight * side);
        }
        // Without a title, the thermometer alone.
        EXPECT_EQ(inkedRuns(statusItemImage(QString(), Qt::black, side)).size(), 1u);
    }
}

} // namespace
} // namespace orvella
