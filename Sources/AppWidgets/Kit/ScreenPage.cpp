// Setting up a screen's scroll page.
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

namespace orvella {

QVBoxLayout* setUpScreenPage(QScrollArea* screen, const ScreenPageLayout& layout) {
    screen->setWidgetResizable(true);
    screen->setFrameShape(QFrame::NoFrame);
    // A scroll bar shows only when the page is taller than the window.
    screen->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    screen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* page = new QWidget;
    const QMargins padding(layout.padding, layout.padding, layout.padding, layout.padding);
    QVBoxLayout* column = nullptr;
    if (layout.maximumColumnWidth == QWIDGETSIZE_MAX) {
        column = new QVBoxLayout(page);
        column->setContentsMargins(padding);
    } else {
        auto* around = new QHBoxLayout(page);
        around->setContentsMargins(padding);
        around->setSpacing(0);
        auto* columnWidget = new QWidget(page);
        columnWidget->setMaximumWidth(layout.maximumColumnWidth);
        around->addWidget(columnWidget, 1, Qt::AlignTop);
        around->addStretch(0);
        column = new QVBoxLayout(columnWidget);
        column->setContentsMargins(0, 0, 0, 0);
    }
    column->setSpacing(layout.spacing);
    screen->setWidget(page);
    return column;
}

} // namespace orvella
