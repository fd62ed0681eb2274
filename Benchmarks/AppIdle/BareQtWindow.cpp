// The baseline of the app's idle cost: a Qt Widgets program with one empty window of the dashboard's size
// and nothing else, ending on SIGTERM or SIGINT as the app does.
#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalled[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalled[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalled) != 0) {
        return 1;
    }
    QSocketNotifier notifier(signalled[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(940, 660);
    window.show();
    return QApplication::exec();
}
