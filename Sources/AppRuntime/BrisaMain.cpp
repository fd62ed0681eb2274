// The app's start and its event loop.
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppRuntime/AppInstanceChannel.hpp>
#include <AppRuntime/BrisaMain.hpp>
#include <AppRuntime/TerminationSignals.hpp>
#include <AppWidgets/Shell/DashboardWindow.hpp>
#include <Platform/ServiceRegistry/ServiceRunForApp.hpp>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <cstdlib>

namespace orvella {

int BrisaMain::run(int argc, char** argv, BrisaMainOptions options) {
    // While this is the only thread.
    if (ServiceRunForApp::takeFromEnvironment()) {
        // Set before `options.composition` is moved into the composition root, which is the only
        // place the flag is read.
        options.composition.servicesRunForApp = true;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvella"));
    QGuiApplication::setDesktopFileName(
        QString::fromStdString(AppAgentServiceConfiguration::appBundleIdentifier()));

    // The instance is claimed before anything is composed, so a second launch exits without
    // building the root or starting the model. When the claim is `unavailable`, the app carries on
    // and runs on its own.
    AppInstanceChannel channel(options.instanceSocket.value_or(AppInstanceChannel::defaultSocketPath()));
    if (channel.claim() == AppInstanceChannel::Claim::anotherInstanceAsked) {
        return EXIT_SUCCESS;
    }

    AppCompositionRoot root(application, std::move(options.composition));
    root.logger().record(ThermalLogLevel::info, "app.run_loop_start");
    root.model().start();
    // The delegate is told whether the window is currently visible. With `root` as the context
    // object, the connection ends when the root goes.
    QObject::connect(&channel, &AppInstanceChannel::reopenRequested, &root, [&root] {
        root.lifecycleDelegate().applicationShouldHandleReopen(root.window().isVisible());
    });
    // A signal goes through QCoreApplication::quit, so exec returns normally and the root and the
    // channel are destroyed in reverse order of declaration.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application,
                     &QCoreApplication::quit);
    // Once the event loop runs, as launching finishes.
    QTimer::singleShot(0, &root, [&root] { root.lifecycleDelegate().applicationDidFinishLaunching(); });
    // Returns after the user quit; the delegate has cleaned up by then.
    return QApplication::exec();
}

} // namespace orvella
