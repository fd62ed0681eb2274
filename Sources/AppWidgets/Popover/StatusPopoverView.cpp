// The popover's rows.
#include <AppFeatures/Shell/StatusPopoverContent.hpp>
#include <AppWidgets/Kit/BorderedButton.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/ElidedLabel.hpp>
#include <AppWidgets/Kit/Separator.hpp>
#include <AppWidgets/Kit/SymbolLabel.hpp>
#include <AppWidgets/Kit/SymbolTextLabel.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// The members are initialized in declaration order, which is what lets the three summary labels be
// parented to summary_ here. cpu_ and topApplication_ start null and are filled in the body.
StatusPopoverView::StatusPopoverView(std::function<void()> openDashboard, QWidget* parent)
    : QWidget(parent), summary_(new QWidget(this)), thermalTitle_(new DataLabel(summary_)),
      controlTitle_(new DataLabel(summary_)), temperature_(new DataLabel(summary_)),
      divider_(new Separator(this)), impact_(new QWidget(this)), cpu_(nullptr), topApplication_(nullptr),
      unavailable_(new SymbolTextLabel(QStringLiteral("exclamationmark.circle"),
                                       StatusPopoverContent::monitoringUnavailable(), this)),
      openDashboard_(new BorderedButton(StatusPopoverContent::openDashboard(), this)) {
    setObjectName(QStringLiteral("status.popover"));
    // fixedWidth (320) bounds the popover. The application row's label elides to fit within it.
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* summaryLayout = new QHBoxLayout(summary_);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    TextStyle::setSize(thermalTitle_, TextStyle::Size::headline);
    TextStyle::setSize(controlTitle_, TextStyle::Size::caption);
    TextStyle::setSecondary(controlTitle_);
    titles->addWidget(thermalTitle_);
    titles->addWidget(controlTitle_);
    summaryLayout->addLayout(titles);
    // The stretch pushes the temperature to the right edge of the summary row.
    summaryLayout->addStretch(1);
    TextStyle::setSize(temperature_, TextStyle::Size::title2, QFont::DemiBold);
    summaryLayout->addWidget(temperature_, 0, Qt::AlignVCenter);
    layout->addWidget(summary_);

    layout->addWidget(divider_);

    auto* impactLayout = new QHBoxLayout(impact_);
    impactLayout->setContentsMargins(0, 0, 0, 0);
    // The caption font is set on the impact row, and the application symbol below takes its size
    // from that font's line height.
    impact_->setFont(TextStyle::font(TextStyle::Size::caption));
    auto* cpu = new SymbolTextLabel(QStringLiteral("cpu"), QString(), impact_);
    // cpu_ points at the text label inside the CPU row, which is the label that setSnapshot writes
    // to.
    cpu_ = cpu->textLabel();
    cpu_->setWordWrap(false);
    impactLayout->addWidget(cpu);
    // The stretch separates the CPU figure on the left from the application on the right.
    impactLayout->addStretch(1);
    // The application's name at its whole width while there is room, down to an ellipsis when there is not.
    auto* application = new QWidget(impact_);
    auto* applicationLayout = new QHBoxLayout(application);
    applicationLayout->setContentsMargins(0, 0, 0, 0);
    applicationLayout->setSpacing(6);
    applicationLayout->addWidget(new SymbolLabel(
        QStringLiteral("app"), QFontMetrics(impact_->font()).height(), TextInk::primary, application));
    topApplication_ = new ElidedLabel(application);
    // With a Preferred policy and stretch factor 1, the label grows toward its full text when
    // there is room and can shrink when there is not.
    topApplication_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    applicationLayout->addWidget(topApplication_, 1);
    impactLayout->addWidget(application);
    layout->addWidget(impact_);

    unavailable_->textLabel()->setWordWrap(false);
    TextStyle::setSecondary(unavailable_);
    layout->addWidget(unavailable_);

    openDashboard_->setObjectName(QStringLiteral("popover.open-dashboard"));
    openDashboard_->setProminent(true);
    // Being the default button, it is the one the Return key presses.
    openDashboard_->setDefault(true);
    openDashboard_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The callback is moved into the lambda. An empty callback makes a click do nothing.
    connect(openDashboard_, &QPushButton::clicked, this, [openDashboard = std::move(openDashboard)] {
        if (openDashboard) {
            openDashboard();
        }
    });
    layout->addWidget(openDashboard_);
    // The default action: Return presses the button wherever the focus is in the popover's window, also
    // while nothing in it has the focus yet, as when the tray has just opened it.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The window context makes the shortcut fire anywhere in the popover's window, not only in
        // the focused widget.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, openDashboard_, &QPushButton::click);
    }

    // The view starts in the unavailable state until the first snapshot arrives.
    setSnapshot(nullptr);
}

QWidget* StatusPopoverView::unavailableRow() const {
    return unavailable_;
}

QPushButton* StatusPopoverView::openDashboardButton() const {
    return openDashboard_;
}

void StatusPopoverView::setSnapshot(const DashboardSnapshot* snapshot) {
    // StatusPopoverContent::of returns an empty optional when there is nothing to show, which
    // includes a null snapshot.
    const auto content = StatusPopoverContent::of(snapshot);
    // The braced list needs one element type, so divider_ is cast to QWidget*.
    for (QWidget* row : {summary_, static_cast<QWidget*>(divider_), impact_}) {
        row->setVisible(content.has_value());
    }
    unavailable_->setVisible(!content);
    // When content is missing, the hidden labels keep their last texts. Only their visibility
    // changes.
    if (!content) {
        return;
    }
    thermalTitle_->setText(content->thermalTitle);
    controlTitle_->setText(content->controlTitle);
    temperature_->setText(content->temperature);
    cpu_->setText(content->cpu);
    // setFullText gives the elided label the whole name, so it can shorten the name to the width
    // it has.
    topApplication_->setFullText(content->topApplication);
    // Each row reads as one element.
    summary_->setAccessibleName(
        QStringList{content->thermalTitle, content->controlTitle, content->temperature}.join(
            QStringLiteral(", ")));
    // Each accessible name is the row's texts joined by ", ", in their on-screen order.
    impact_->setAccessibleName(QStringList{content->cpu, content->topApplication}.join(QStringLiteral(", ")));
}

} // namespace orvella
