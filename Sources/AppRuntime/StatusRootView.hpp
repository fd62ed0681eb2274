// The popover's root: the popover view, given the model's snapshot whenever it publishes one, so that the
// popover always shows what the window shows.
#pragma once

#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <QtWidgets/QWidget>

namespace orvella {

class StatusRootView : public QWidget {
    Q_OBJECT

public:
    // The model must outlive the view.
    StatusRootView(DashboardViewModel& model, std::function<void()> openDashboard, QWidget* parent = nullptr);

    StatusPopoverView* popover() const { return popover_; }

private:
    StatusPopoverView* popover_;
};

} // namespace orvella
