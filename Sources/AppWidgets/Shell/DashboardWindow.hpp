// The app's one dashboard window: 940 × 660 at first and at least 760 × 540, centred until the user has
// moved or sized it, after which its frame is kept in the app's defaults under "MainDashboard". Closing
// it only hides it: the same window shows again on every later open.
#pragma once

#include <Platform/Defaults/UserDefaults.hpp>
#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>
#include <memory>
#include <string_view>

namespace orvella {

class DashboardWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr std::string_view frameAutosaveName = "MainDashboard";
    static constexpr QSize contentSize{940, 660};
    static constexpr QSize minimumContentSize{760, 540};

    explicit DashboardWindow(std::shared_ptr<UserDefaults> defaults, QWidget* parent = nullptr);
    ~DashboardWindow() override;

    // Shows the window in front of the others and gives it the keyboard.
    void bringToFront();
    // Writes the frame now; it is otherwise written a moment after each change and when hidden.
    void saveFrame();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreFrame();

    std::shared_ptr<UserDefaults> defaults_;
    // Coalesces the moves and resizes of one drag into one write.
    QTimer saveSoon_;
};

} // namespace orvella
