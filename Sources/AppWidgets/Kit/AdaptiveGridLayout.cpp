// Placing items in adaptive columns.
#include <AppWidgets/Kit/AdaptiveGridLayout.hpp>
#include <QtWidgets/QWidget>
#include <algorithm>

namespace orvella {

// The layout starts with zero margins; callers can set others afterwards.
AdaptiveGridLayout::AdaptiveGridLayout(Columns columns, QWidget* parent)
    : QLayout(parent), columns_(columns) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes each one. An item removed with takeAt passes to the caller
// and is no longer deleted here.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

// Counts how many minimum-width columns fit, allowing one spacing per gap. For example, minimum
// 200, spacing 20 and width 650 give 670 / 220 = 3; width 100 gives 0, which is raised to 1.
int AdaptiveGridLayout::columnCount(int width) const {
    return std::max(1, (width + columns_.spacing) / (columns_.minimumWidth + columns_.spacing));
}

// Splits the width left after the gaps evenly, capped at the maximum width. For example, 650 over
// 3 columns with spacing 20 gives (650 − 40) / 3 = 203. The floor of 0 guards against a single
// column narrower than nothing.
int AdaptiveGridLayout::columnWidth(int width) const {
    const int count = columnCount(width);
    const int share = (width - columns_.spacing * (count - 1)) / count;
    return std::max(0, std::min(columns_.maximumWidth, share));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// Out-of-range indices return null and remove nothing.
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int AdaptiveGridLayout::count() const {
    return static_cast<int>(items_.size());
}

// Empty (hidden) items are not counted. With none shown, the hint is still one column wide. For
// example, three items at minimum 200 and spacing 20 give 3 × 220 − 20 = 640 plus the margins.
QSize AdaptiveGridLayout::sizeHint() const {
    // Every item in one row at the minimum width.
    const int shown = static_cast<int>(std::count_if(
        items_.begin(), items_.end(), [](const QLayoutItem* item) { return !item->isEmpty(); }));
    const QMargins margins = contentsMargins();
    const int width = std::max(1, shown) * (columns_.minimumWidth + columns_.spacing) - columns_.spacing +
                      margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    const int width = columns_.minimumWidth + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const {
    return Qt::Horizontal;
}

// Runs the same arrangement as setGeometry but places nothing, so the reported height always
// matches the real layout.
int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Shown items fill rows of columnCount items, left to right. Each item gets the column width and
// its row's full height, and any width left over stays empty at the right.
int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnCount(area.width());
    const int width = columnWidth(area.width());
    std::vector<QLayoutItem*> shown;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(shown),
                 [](const QLayoutItem* item) { return !item->isEmpty(); });
    int y = area.top();
    for (std::size_t rowStart = 0; rowStart < shown.size(); rowStart += static_cast<std::size_t>(columns)) {
        const std::size_t rowEnd = std::min(shown.size(), rowStart + static_cast<std::size_t>(columns));
        int rowHeight = 0;
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            const QLayoutItem* item = shown[i];
            // An item whose height depends on its width is measured at the column width. Its
            // minimum height also raises the row, even above its size hint.
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, height, item->minimumSize().height()});
        }
        if (apply) {
            for (std::size_t i = rowStart; i < rowEnd; ++i) {
                const int column = static_cast<int>(i - rowStart);
                shown[i]->setGeometry(
                    QRect(area.left() + column * (width + columns_.spacing), y, width, rowHeight));
            }
        }
        y += rowHeight + columns_.spacing;
    }
    const QMargins margins = contentsMargins();
    // The spacing added after the last row is taken off again. With no shown items, the height is
    // just the top and bottom margins.
    const int used = shown.empty() ? 0 : y - columns_.spacing - area.top();
    return used + margins.top() + margins.bottom();
}

} // namespace orvella
