// Setting up a screen's scroll page.
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace orvella {
namespace {

// A page whose column wraps text is as tall as the column at the page's width: the scroll area asks it for
// that height, but would take any taller minimum instead. The layout's minimum is the column's height at
// its narrowest, where every wrapped text runs to the most lines, and scrolled that far past the last card
// into blank space; so such a page keeps the minimum width alone.
class ScreenPageWidget : public QWidget {
public:
    QSize minimumSizeHint() const override {
        const QSize hint = QWidget::minimumSizeHint();
        return layout() != nullptr && layout()->hasHeightForWidth() ? QSize(hint.width(), 0) : hint;
    }
};

// Keeps the scroll bar's width free at the page's trailing edge while the bar is hidden, so that the column
// keeps its width, and its cards theirs, whether or not the page is taller than the window.
class ScrollBarReserve : public QObject {
public:
    ScrollBarReserve(QScrollArea* screen, QWidget* page, QMargins padding)
        : QObject(screen), screen_(screen), bar_(screen->verticalScrollBar()), page_(page),
          padding_(padding) {
        bar_->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                event->type() == QEvent::StyleChange)) {
            apply();
        }
        return false;
    }

private:
    // Only through the widgets' own parts: the screen's scroll area is gone while its children hide.
    void apply() {
        if (page_.isNull() || page_->layout() == nullptr) {
            return;
        }
        const int reserved = bar_->isVisibleTo(screen_) ? 0 : bar_->sizeHint().width();
        QMargins margins = padding_;
        if (screen_->layoutDirection() == Qt::RightToLeft) {
            margins.setLeft(margins.left() + reserved);
        } else {
            margins.setRight(margins.right() + reserved);
        }
        if (page_->layout()->contentsMargins() != margins) {
            page_->layout()->setContentsMargins(margins);
        }
    }

    QWidget* screen_;
    QScrollBar* bar_;
    QPointer<QWidget> page_;
    QMargins padding_;
};

} // namespace

QVBoxLayout* setUpScreenPage(QScrollArea* screen, const ScreenPageLayout& layout) {
    screen->setWidgetResizable(true);
    screen->setFrameShape(QFrame::NoFrame);
    // A scroll bar shows only when the page is taller than the window, in room the page keeps for it.
    screen->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    screen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* page = new ScreenPageWidget;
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
    // Nor does the layout set that minimum on the page.
    page->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    screen->setWidget(page);
    new ScrollBarReserve(screen, page, padding);
    return column;
}

} // namespace orvella
