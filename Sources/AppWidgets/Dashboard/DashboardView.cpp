// The sidebar, the detail column and the screens it builds.
#include <AppFeatures/Shell/DashboardDetail.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Dashboard/DashboardSidebar.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtCore/QMetaObject>
#include <QtGui/QAction>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace orvella {

// Members are initialised in their declared order, not the order written here, so content_ can be
// parented to the already built detail_, and placeholder_ copies actions_.enableMonitoring only
// after actions_ has been moved in.
DashboardView::DashboardView(DashboardViewModel& model, DashboardServiceValues services,
                             DashboardShellActions actions, ProductInformation productInformation,
                             QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)), actions_(std::move(actions)),
      productInformation_(std::move(productInformation)), sidebar_(new DashboardSidebar(this)),
      detail_(new QWidget(this)), sidebarToggle_(new QAction(tr("Show Sidebar"), this)),
      sidebarButton_(nullptr), refresh_(new QAction(tr("Refresh"), this)), refreshButton_(nullptr),
      content_(new QWidget(detail_)),
      placeholder_(new ConnectionPlaceholder(actions_.enableMonitoring, content_)) {
    setObjectName(QStringLiteral("dashboard"));
    // The split holds sidebar, divider and detail, in that order. Only the detail has stretch
    // factor 1, so extra width goes to it while the sidebar keeps its size hint. fitSidebar later
    // takes the sidebar out of this layout and puts it back at index 0.
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    // The sidebar folds away below the room for both; the view's minimum is the detail's alone.
    split->setSizeConstraint(QLayout::SetNoConstraint);
    split->addWidget(sidebar_);
    // fitSidebar finds the divider by this object name to hide it whenever the sidebar is not
    // beside the detail, so the name and the lookup must stay in step.
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("dashboard.divider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    split->addWidget(divider);
    split->addWidget(detail_, 1);

    detail_->setObjectName(QStringLiteral("dashboard.detail"));
    detail_->setAutoFillBackground(true);
    detail_->setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // fitSidebar finds the toolbar by the name "toolbar" to place the overlaid sidebar just below
    // it.
    auto* toolbar = new QToolBar(detail_);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(16, 16));
    sidebarToggle_->setObjectName(QStringLiteral("toolbar.sidebar"));
    sidebarToggle_->setIcon(IconRegistry::icon(QStringLiteral("sidebar.left")));
    // Being checkable makes triggered carry the new checked state, and toggleSidebar takes that as
    // whether to show the sidebar.
    sidebarToggle_->setCheckable(true);
    connect(sidebarToggle_, &QAction::triggered, this, &DashboardView::toggleSidebar);
    toolbar->addAction(sidebarToggle_);
    // widgetForAction only returns a button after addAction has made one, so this must follow
    // addAction. The button gets the action's object name as well.
    sidebarButton_ = qobject_cast<QToolButton*>(toolbar->widgetForAction(sidebarToggle_));
    sidebarButton_->setObjectName(QStringLiteral("toolbar.sidebar"));
    // This expanding spacer pushes Refresh to the toolbar's trailing end and keeps the sidebar
    // toggle at the leading end.
    auto* leading = new QWidget(toolbar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(leading);
    refresh_->setObjectName(QStringLiteral("toolbar.refresh"));
    refresh_->setIcon(IconRegistry::icon(QStringLiteral("arrow.clockwise")));
    refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The tooltip shows the shortcut as the platform writes it, taken from the action's own
    // shortcut so the two cannot differ.
    refresh_->setToolTip(tr("Refresh (%1)").arg(refresh_->shortcut().toString(QKeySequence::NativeText)));
    // Never disabled: each press starts one more refresh, also while one is under way.
    connect(refresh_, &QAction::triggered, this, [this] { model_.refresh(); });
    toolbar->addAction(refresh_);
    refreshButton_ = qobject_cast<QToolButton*>(toolbar->widgetForAction(refresh_));
    refreshButton_->setObjectName(QStringLiteral("toolbar.refresh"));
    column->addWidget(toolbar);
    // The same 650×500 minimum sets the width minimumSizeHint reports and the width threshold used
    // in fitSidebar and toggleSidebar.
    content_->setMinimumSize(minimumDetailSize);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // The placeholder stays in the content layout for the view's whole life. Screens are added
    // after it, and render shows the one or the other.
    contentLayout->addWidget(placeholder_);
    column->addWidget(content_, 1);

    // This setter does not emit sectionChosen. A user's choice goes to the model, and the model's
    // selectedSectionChanged comes back through this same setter, so the round trip does not loop.
    sidebar_->setSelectedSection(model_.selectedSection());
    connect(sidebar_, &DashboardSidebar::sectionChosen, &model_, &DashboardViewModel::setSelectedSection);
    // A section chosen from the laid-over sidebar is shown whole.
    connect(sidebar_, &DashboardSidebar::sectionChosen, this, [this] {
        if (overlaid_) {
            toggleSidebar(false);
        }
    });
    connect(&model_, &DashboardViewModel::selectedSectionChanged, sidebar_,
            &DashboardSidebar::setSelectedSection);
    // All six model signals lead to scheduleRender, so a burst of changes in one pass of the event
    // loop gives a single render.
    const auto rerender = [this] { scheduleRender(); };
    connect(&model_, &DashboardViewModel::stateChanged, this, rerender);
    connect(&model_, &DashboardViewModel::snapshotChanged, this, rerender);
    connect(&model_, &DashboardViewModel::selectedSectionChanged, this, rerender);
    connect(&model_, &DashboardViewModel::pendingCoolingIntentChanged, this, rerender);
    connect(&model_, &DashboardViewModel::coolingActionErrorChanged, this, rerender);
    connect(&model_, &DashboardViewModel::latestCoolingResultStateChanged, this, rerender);
    // The first render runs at once, so the view holds its placeholder or screen before it is
    // first shown. fitSidebar then sizes the sidebar for the current width.
    render();
    fitSidebar();
}

// The defaulted == compares all five fields, so equal values skip the render. New values reach the
// screens through updateScreen or makeScreen at the next render.
void DashboardView::setServiceValues(DashboardServiceValues services) {
    if (services == services_) {
        return;
    }
    services_ = std::move(services);
    scheduleRender();
}

// The first call queues a render and later calls return until it runs. render clears the flag
// before it starts, so a change made during a render queues another one.
void DashboardView::scheduleRender() {
    if (renderScheduled_) {
        return;
    }
    renderScheduled_ = true;
    QMetaObject::invokeMethod(this, &DashboardView::render, Qt::QueuedConnection);
}

// The flag is cleared here too when render is called directly, so a later scheduleRender is not
// blocked by a render that has already happened.
void DashboardView::render() {
    renderScheduled_ = false;
    const auto snapshot = model_.snapshot();
    // The result names a section to show, placeholder texts to show, or neither. The branches
    // below handle each in turn.
    const DashboardDetail shown =
        dashboardDetail(model_.state(), snapshot != nullptr, model_.selectedSection());
    if (const auto* section = std::get_if<DashboardSection>(&shown)) {
        placeholder_->hide();
        showSection(*section, snapshot);
        return;
    }
    // Every result that is not a section drops the screen, so coming back to a section later
    // builds that screen afresh.
    dropScreen();
    if (const auto* texts = std::get_if<DashboardPlaceholder>(&shown)) {
        placeholder_->setTexts(texts->title, texts->message, services_.serviceStatus);
        placeholder_->show();
        return;
    }
    // With neither a section nor placeholder texts, the detail shows the toolbar above an empty
    // content area.
    placeholder_->hide();
}

void DashboardView::showSection(DashboardSection section,
                                const std::shared_ptr<const DashboardSnapshot>& snapshot) {
    // For the same section the widget is kept, along with its own state, and only gets new inputs.
    if (screenSection_ == section) {
        updateScreen(snapshot);
        return;
    }
    // The old screen is deleted before the new one is added, so the content layout holds at most
    // one screen next to the placeholder.
    dropScreen();
    screen_ = makeScreen(section, *snapshot);
    // makeScreen creates screens without a parent. setParent hands ownership to content_, so the
    // screen is destroyed with the view.
    screen_->setParent(content_);
    content_->layout()->addWidget(screen_);
    screen_->show();
    screenSection_ = section;
    // Remembering the pointer lets updateScreen recognise an unchanged snapshot by comparing
    // pointers.
    screenSnapshot_ = snapshot;
}

QWidget* DashboardView::makeScreen(DashboardSection section, const DashboardSnapshot& snapshot) {
    switch (section) {
    case DashboardSection::overview: {
        auto* overview = new OverviewScreen();
        overview->setSnapshot(snapshot);
        overview->bindShowsAdvanced(model_);
        return overview;
    }
    case DashboardSection::impact: {
        auto* impact = new ImpactScreen();
        impact->setSnapshot(snapshot);
        return impact;
    }
    case DashboardSection::history:
        // A new window over the current history each time the section is entered.
        return new HistoryScreen(snapshot);
    case DashboardSection::cooling: {
        // These lambdas capture the model by reference rather than capturing this. They stay valid
        // as long as the model, which the constructor requires to outlive the view.
        DashboardViewModel& model = model_;
        return new CoolingScreen(
            CoolingScreenInputs{.snapshot = snapshot,
                                .controlState = model.coolingControlState(),
                                .pendingIntent = model.pendingCoolingIntent(),
                                .actionError = model.coolingActionError(),
                                .helperServiceStatus = services_.helperServiceStatus,
                                .helperServiceEnabled = services_.helperServiceEnabled,
                                .helperServiceActionTitle = services_.helperServiceActionTitle},
            CoolingScreen::Actions{
                .selectProfile = [&model](CoolingProfile profile) { model.selectCoolingProfile(profile); },
                .saveCustomProfile =
                    [&model](const CustomCoolingProfile& profile) {
                        model.saveCustomCoolingProfile(profile);
                    },
                .selectCustomProfile = [&model](const UUID& id) { model.selectCustomCoolingProfile(id); },
                .deleteCustomProfile = [&model](const UUID& id) { model.deleteCustomCoolingProfile(id); },
                .beginCoolNow = [&model](CoolNowDuration duration) { model.beginCoolNow(duration); },
                .stopCoolNow = [&model] { model.stopCoolNow(); },
                .returnToApple = [&model] { model.returnCoolingToApple(); },
                .enableFanControlService = actions_.enableFanControlService,
                .dismissError = [&model] { model.clearCoolingActionError(); },
            });
    }
    case DashboardSection::settings: {
        DashboardViewModel& model = model_;
        return new SettingsView(
            SettingsInputs{.capability = snapshot.capability(),
                           .serviceStatus = services_.serviceStatus,
                           .monitoringEnabled = services_.monitoringEnabled,
                           .helperServiceStatus = services_.helperServiceStatus,
                           .helperServiceEnabled = services_.helperServiceEnabled,
                           .helperServiceActionTitle = services_.helperServiceActionTitle},
            SettingsView::Actions{.enableMonitoring = actions_.enableMonitoring,
                                  .disableMonitoring = actions_.disableMonitoring,
                                  .enableFanControlService = actions_.enableFanControlService,
                                  .deleteHistory = [&model] { model.deleteHistory(); },
                                  .openUserLogFolder = actions_.openUserLogFolder,
                                  .openHelperLogFolder = actions_.openHelperLogFolder,
                                  .shareDiagnostics = actions_.shareDiagnostics,
                                  .showMenuBarItem = actions_.showMenuBarItem,
                                  .openLegalDocument = actions_.openLegalDocument,
                                  .openWebsite = actions_.openWebsite},
            productInformation_);
    }
    }
    // This is reached only for a value outside the listed sections. An empty widget still gives
    // showSection something to parent and lay out.
    return new QWidget();
}

void DashboardView::updateScreen(const std::shared_ptr<const DashboardSnapshot>& snapshot) {
    // A snapshot counts as new only when the model hands out a different shared object. An
    // unchanged one is not pushed again to Overview, Impact or History.
    const bool newSnapshot = snapshot != screenSnapshot_;
    screenSnapshot_ = snapshot;
    // screenSection_ holds a value here, because showSection calls this only when it equals the
    // requested section.
    switch (*screenSection_) {
    case DashboardSection::overview:
        if (newSnapshot) {
            static_cast<OverviewScreen*>(screen_)->setSnapshot(*snapshot);
        }
        return;
    case DashboardSection::impact:
        if (newSnapshot) {
            static_cast<ImpactScreen*>(screen_)->setSnapshot(*snapshot);
        }
        return;
    case DashboardSection::history:
        if (newSnapshot) {
            static_cast<HistoryScreen*>(screen_)->setSnapshot(*snapshot);
        }
        return;
    // Cooling and Settings always get fresh inputs, because these also depend on the model's
    // cooling state and on services_, which change without a new snapshot.
    case DashboardSection::cooling:
        static_cast<CoolingScreen*>(screen_)->setInputs(
            CoolingScreenInputs{.snapshot = *snapshot,
                                .controlState = model_.coolingControlState(),
                                .pendingIntent = model_.pendingCoolingIntent(),
                                .actionError = model_.coolingActionError(),
                                .helperServiceStatus = services_.helperServiceStatus,
                                .helperServiceEnabled = services_.helperServiceEnabled,
                                .helperServiceActionTitle = services_.helperServiceActionTitle});
        return;
    case DashboardSection::settings:
        static_cast<SettingsView*>(screen_)->setInputs(
            SettingsInputs{.capability = snapshot->capability(),
                           .serviceStatus = services_.serviceStatus,
                           .monitoringEnabled = services_.monitoringEnabled,
                           .helperServiceStatus = services_.helperServiceStatus,
                           .helperServiceEnabled = services_.helperServiceEnabled,
                           .helperServiceActionTitle = services_.helperServiceActionTitle});
        return;
    }
}

// Deleting a null pointer does nothing, so render can call this even when no screen exists. A
// deleted child widget is removed from its layout.
void DashboardView::dropScreen() {
    delete screen_;
    screen_ = nullptr;
    screenSection_.reset();
    screenSnapshot_.reset();
}

// The width stays at the detail's 650 whatever the sidebar needs. The height is the laid-out one,
// for example the toolbar plus the content's 500.
QSize DashboardView::minimumSizeHint() const {
    // The sidebar folds away rather than squeeze the detail.
    const QSize laidOut = QWidget::minimumSizeHint();
    return {minimumDetailSize.width(), laidOut.height()};
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts polling only when nothing else has: the app starts it before the window shows.
    model_.start();
}

// Every resize decides the sidebar's place again.
void DashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSidebar();
}

// The threshold is 170 + 650 = 820. At 900 wide the sidebar sits in the layout and shows if
// sidebarWanted_ is set. At 800 it leaves the layout and shows only while overlaid_, 190 pixels
// wide.
void DashboardView::fitSidebar() {
    // Below the room for both, the sidebar folds away and the detail keeps its minimum; the toggle can still
    // lay it over the detail.
    const bool roomForBoth = width() >= DashboardSidebar::minimumWidth + minimumDetailSize.width();
    auto* split = static_cast<QBoxLayout*>(layout());
    const bool inLayout = split->indexOf(sidebar_) >= 0;
    if (roomForBoth) {
        // Widening past the threshold ends any overlay, so the sidebar returns beside the detail
        // according to sidebarWanted_.
        overlaid_ = false;
        if (!inLayout) {
            // Index 0 puts the sidebar back in front of the divider, without a stretch factor.
            split->insertWidget(0, sidebar_);
        }
    }
    const bool overlay = !roomForBoth && overlaid_;
    if (!roomForBoth && inLayout) {
        // Once out of the layout the sidebar is still a child of the view, so setGeometry can
        // place it freely over the detail.
        split->removeWidget(sidebar_);
    }
    if (overlay) {
        // Below the toolbar, whose toggle folds it away again.
        const int top = detail_->findChild<QToolBar*>(QStringLiteral("toolbar"))->geometry().bottom() + 1;
        // The sidebar takes its ideal 190 pixels unless the view is narrower, in which case it
        // takes the whole width.
        sidebar_->setGeometry(0, top, std::min(DashboardSidebar::idealWidth, width()), height() - top);
        // The detail is a later sibling and would otherwise paint over the sidebar.
        sidebar_->raise();
    }
    // When wide, the user's preference decides. When narrow, only the overlay shows the sidebar.
    const bool shown = roomForBoth ? sidebarWanted_ : overlay;
    sidebar_->setVisible(shown);
    findChild<QFrame*>(QStringLiteral("dashboard.divider"))->setVisible(roomForBoth && shown);
    // setChecked does not emit triggered, so keeping the toggle in step does not call
    // toggleSidebar again.
    sidebarToggle_->setChecked(shown);
    const QString title = shown ? tr("Hide Sidebar") : tr("Show Sidebar");
    sidebarToggle_->setText(title);
    sidebarToggle_->setToolTip(title);
}

// The same 820 threshold picks which flag the toggle sets. For example, hiding the sidebar when
// wide, then narrowing, overlaying and widening again leaves it hidden: widening clears overlaid_,
// and sidebarWanted_ is still false.
void DashboardView::toggleSidebar(bool shown) {
    if (width() >= DashboardSidebar::minimumWidth + minimumDetailSize.width()) {
        sidebarWanted_ = shown;
    } else {
        overlaid_ = shown;
    }
    fitSidebar();
    // Focus moves to the overlaid sidebar so the arrow keys can choose a section straight away.
    if (shown && overlaid_) {
        sidebar_->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orvella
