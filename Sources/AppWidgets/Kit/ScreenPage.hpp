// The scroll page under every screen: a frameless scroll area around one column of cards.
#pragma once

#include <QtWidgets/QWidget>

class QScrollArea;
class QVBoxLayout;

namespace orvella {

struct ScreenPageLayout {
    // Around the column, and between its cards.
    int padding = 24;
    int spacing = 18;
    // A column narrower than the window keeps to its leading edge.
    int maximumColumnWidth = QWIDGETSIZE_MAX;
};

// Sets the screen up to scroll vertically only and returns the column's layout, to which the screen adds its
// cards; the column is the layout's parent widget.
QVBoxLayout* setUpScreenPage(QScrollArea* screen, const ScreenPageLayout& layout);

} // namespace orvella
