// Feeding the popover.
#include <AppRuntime/StatusRootView.hpp>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

StatusRootView::StatusRootView(DashboardViewModel& model, std::function<void()> openDashboard,
                               QWidget* parent)
    : QWidget(parent), popover_(new StatusPopoverView(std::move(openDashboard), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A fixed size constraint makes this root take exactly the popover's size hint, so it follows
    // the popover's content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(popover_);
    // Seeds the popover with the snapshot at hand, which may be null, because snapshotChanged
    // reports only later publications.
    popover_->setSnapshot(model.snapshot().get());
    connect(&model, &DashboardViewModel::snapshotChanged, this,
            [this](const std::shared_ptr<const DashboardSnapshot>& snapshot) {
                popover_->setSnapshot(snapshot.get());
            });
}

} // namespace orvella
