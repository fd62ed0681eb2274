// Choosing the layout that fits.
#include <AppWidgets/Kit/FitSwitcher.hpp>
#include <QtGui/QResizeEvent>
#include <algorithm>

namespace orvella {

FitSwitcher::FitSwitcher(QWidget* parent) : QWidget(parent) {
    // Fixed vertically: the height always comes from sizeHint, which does not change when another
    // choice is shown.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FitSwitcher::addChoice(QWidget* choice) {
    choice->setParent(this);
    choices_.push_back(choice);
    choose();
    updateGeometry();
}

QSize FitSwitcher::sizeHint() const {
    if (choices_.empty()) {
        return {0, 0};
    }
    // The width is the first choice's and the height the tallest of all, so the row keeps one
    // height whichever choice is shown.
    QSize hint = choices_.front()->sizeHint();
    for (const QWidget* choice : choices_) {
        hint.setHeight(std::max(hint.height(), choice->sizeHint().height()));
    }
    return hint;
}

QSize FitSwitcher::minimumSizeHint() const {
    if (choices_.empty()) {
        return {0, 0};
    }
    // The smallest width asked for is the last choice's preferred width, since the last is shown
    // when nothing fits.
    return {choices_.back()->sizeHint().width(), sizeHint().height()};
}

void FitSwitcher::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}

bool FitSwitcher::event(QEvent* event) {
    // A child whose preferred size changed (a new title, say) may no longer fit.
    if (event->type() == QEvent::LayoutRequest) {
        // A LayoutRequest reaches the switcher when a child's hint changes; choosing again and
        // updating its own geometry lets the parent layout see the new hints.
        choose();
        updateGeometry();
    }
    return QWidget::event(event);
}

void FitSwitcher::choose() {
    if (choices_.empty()) {
        return;
    }
    // The last choice is the fallback when no choice fits.
    QWidget* chosen = choices_.back();
    for (QWidget* choice : choices_) {
        // The first choice in the order added wins: with preferred widths 420, 260 and 120 and a
        // width of 300, the second is shown.
        if (choice->sizeHint().width() <= width()) {
            chosen = choice;
            break;
        }
    }
    for (QWidget* choice : choices_) {
        if (choice != chosen) {
            // The others are hidden before the chosen one is shown, so only one choice is visible
            // at a time.
            choice->hide();
        }
    }
    current_ = chosen;
    const QSize hint = chosen->sizeHint();
    // The chosen child is centred vertically and never wider than the switcher: a fallback of 120
    // in a width of 90 is given 90.
    chosen->setGeometry(0, (height() - hint.height()) / 2, std::min(width(), hint.width()), hint.height());
    chosen->show();
}

} // namespace orvella
