// The dashboard window's content: the sidebar of the five sections beside the detail column, which shows
// the connection placeholder while the app has no snapshot and otherwise the selected section's screen,
// with the sidebar's toggle and Refresh in its toolbar. Where the window is too narrow for both, the sidebar
// folds away and its toggle lays it over the detail until a section is chosen. A screen is built afresh
// whenever the section changes (so the screen's own state, such as the history's window, starts over) and
// updated in place otherwise. Every action leaves through the model or through one of the shell's actions.
#pragma once

#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Product/LegalDocument.hpp>
#include <AppFeatures/Product/ProductInformation.hpp>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>

class QAction;
class QToolButton;

namespace orvella {

class ConnectionPlaceholder;
class DashboardSidebar;

// The agent's and the helper's registration as the window shows them.
struct DashboardServiceValues {
    QString serviceStatus = {};
    bool monitoringEnabled = false;
    QString helperServiceStatus = {};
    bool helperServiceEnabled = false;
    QString helperServiceActionTitle = {};

    friend bool operator==(const DashboardServiceValues&, const DashboardServiceValues&) = default;
};

// The shell's actions, passed on to the screens unchanged.
struct DashboardShellActions {
    std::function<void()> enableMonitoring;
    std::function<void()> disableMonitoring;
    std::function<void()> enableFanControlService;
    std::function<void()> openUserLogFolder;
    std::function<void()> openHelperLogFolder;
    std::function<void()> shareDiagnostics;
    std::function<void()> showMenuBarItem;
    std::function<void(LegalDocument)> openLegalDocument;
    std::function<void()> openWebsite;
};

class DashboardView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize minimumDetailSize{650, 500};

    // The model must outlive the view.
    DashboardView(DashboardViewModel& model, DashboardServiceValues services, DashboardShellActions actions,
                  ProductInformation productInformation, QWidget* parent = nullptr);

    void setServiceValues(DashboardServiceValues services);

    DashboardSidebar* sidebar() const { return sidebar_; }
    ConnectionPlaceholder* placeholder() const { return placeholder_; }
    // The selected section's screen; null while the placeholder or nothing shows.
    QWidget* screen() const { return screen_; }
    std::optional<DashboardSection> screenSection() const { return screenSection_; }
    QWidget* detail() const { return detail_; }
    QAction* refreshAction() const { return refresh_; }
    // Checked while the sidebar shows.
    QAction* sidebarAction() const { return sidebarToggle_; }
    QToolButton* sidebarButton() const { return sidebarButton_; }
    // The sidebar lies over the detail rather than beside it.
    bool sidebarIsOverlaid() const { return overlaid_; }
    QToolButton* refreshButton() const { return refreshButton_; }

    // Brings the detail column up to date with the model now; otherwise that happens once per pass of the
    // event loop, however many of the model's properties changed in it.
    void render();

    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRender();
    void showSection(DashboardSection section, const std::shared_ptr<const DashboardSnapshot>& snapshot);
    QWidget* makeScreen(DashboardSection section, const DashboardSnapshot& snapshot);
    void updateScreen(const std::shared_ptr<const DashboardSnapshot>& snapshot);
    void dropScreen();
    void fitSidebar();
    void toggleSidebar(bool shown);

    DashboardViewModel& model_;
    DashboardServiceValues services_;
    DashboardShellActions actions_;
    ProductInformation productInformation_;

    DashboardSidebar* sidebar_;
    QWidget* detail_;
    QAction* sidebarToggle_;
    QToolButton* sidebarButton_;
    QAction* refresh_;
    QToolButton* refreshButton_;
    QWidget* content_;
    ConnectionPlaceholder* placeholder_;
    QWidget* screen_ = nullptr;
    std::optional<DashboardSection> screenSection_;
    // The snapshot the screen shows: a screen that has it already is not given it again.
    std::shared_ptr<const DashboardSnapshot> screenSnapshot_;
    bool renderScheduled_ = false;
    // Whether the user wants the sidebar beside the detail when there is room for both.
    bool sidebarWanted_ = true;
    // Narrow: whether the toggle has laid the sidebar over the detail.
    bool overlaid_ = false;
};

} // namespace orvella
