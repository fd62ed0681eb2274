// Segmented picker.
#include <AppWidgets/CustomProfiles/SegmentedPicker.hpp>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace orvella {

// Lays out checkable buttons side by side with no gaps, in an exclusive group whose ids equal the
// segment indexes, so currentIndex is the checked id, or -1 before any is checked. activated is
// forwarded from idClicked, so setCurrentIndex changes the check without signalling. Indexes
// outside 0 to count()-1 are ignored.
SegmentedPicker::SegmentedPicker(const QString& name, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)), layout_(new QHBoxLayout(this)) {
    setAccessibleName(name);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    group_->setExclusive(true);
    // idClicked comes from the user's click or key only, not from setChecked.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::activated);
}

void SegmentedPicker::addSegment(const QString& title) {
    auto* button = new QToolButton(this);
    button->setText(title);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(button->sizeHint().width() + 16);
    group_->addButton(button, count());
    layout_->addWidget(button);
    segments_.push_back(button);
}

int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index) {
    if (index >= 0 && index < count()) {
        segment(index)->setChecked(true);
    }
}

} // namespace orvella
