// A grid that fits as many columns of a minimum width as the width allows, widens them up to a maximum and
// lines them up from the leading edge; rows take the height of their tallest item.
#pragma once

#include <QtWidgets/QLayout>
#include <vector>

namespace orvella {

class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    struct Columns {
        int minimumWidth = 150;
        int maximumWidth = 220;
        // Between columns and between rows.
        int spacing = 10;
    };

    explicit AdaptiveGridLayout(Columns columns, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns and their width for a width of content (margins excluded); at least one
    // column, which may then be narrower than the minimum.
    int columnCount(int width) const;
    int columnWidth(int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown items out in rect when apply is true; returns the height they need.
    int arrange(const QRect& rect, bool apply) const;

    Columns columns_;
    std::vector<QLayoutItem*> items_;
};

} // namespace orvella
