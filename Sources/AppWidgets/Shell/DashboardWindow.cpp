// The dashboard window's frame.
#include <AppWidgets/Shell/DashboardWindow.hpp>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QStyle>

namespace orvella {

DashboardWindow::DashboardWindow(std::shared_ptr<UserDefaults> defaults, QWidget* parent)
    : QMainWindow(parent), defaults_(std::move(defaults)) {
    setObjectName(QStringLiteral("dashboard.window"));
    setWindowTitle(tr("Orvella"));
    setMinimumSize(minimumContentSize);
    resize(contentSize);
    // A single-shot timer that each move or resize restarts, so a drag writes once, one second
    // after its last change.
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(1000);
    connect(&saveSoon_, &QTimer::timeout, this, &DashboardWindow::saveFrame);
    restoreFrame();
}

// A write still waiting on the timer is done now, or the last change would be lost with the
// window.
DashboardWindow::~DashboardWindow() {
    if (saveSoon_.isActive()) {
        saveFrame();
    }
}

void DashboardWindow::restoreFrame() {
    const auto saved = defaults_->data(frameAutosaveName);
    // With nothing saved, or data that restoreGeometry rejects, the window falls through to being
    // centred.
    if (saved && restoreGeometry(QByteArray(reinterpret_cast<const char*>(saved->data()),
                                            static_cast<qsizetype>(saved->size())))) {
        return;
    }
    // 940 × 660 centred in the primary screen's free area; with no screen it keeps the size set in
    // the constructor.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, contentSize, screen->availableGeometry()));
    }
}

void DashboardWindow::bringToFront() {
    // A minimized window needs showNormal; show alone would leave it minimized.
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void DashboardWindow::saveFrame() {
    // Stopped so that a write forced by hiding or destruction is not repeated when the timer
    // fires.
    saveSoon_.stop();
    const QByteArray frame = saveGeometry();
    defaults_->setData(frameAutosaveName, std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

void DashboardWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves and resizes before the first show, such as those from resize and restoreGeometry in
    // the constructor, schedule no write.
    if (isVisible()) {
        saveSoon_.start();
    }
}

void DashboardWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible()) {
        saveSoon_.start();
    }
}

void DashboardWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // A pending write is done at once on hiding rather than a second later.
    if (saveSoon_.isActive()) {
        saveFrame();
    }
}

} // namespace orvella
