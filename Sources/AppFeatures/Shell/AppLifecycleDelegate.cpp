// The app's launch, reopen and termination.
#include <AppFeatures/Shell/AppLifecycleDelegate.hpp>
#include <utility>

namespace orvella {

AppLifecycleDelegate::AppLifecycleDelegate(std::shared_ptr<EventLogging> logger)
    : logger_(std::move(logger)) {}

void AppLifecycleDelegate::applicationDidFinishLaunching() {
    logger_->record(ThermalLogLevel::notice, "app.did_finish_launching");
    // `openDashboard` may be unset. The launch is logged either way.
    if (openDashboard) {
        openDashboard();
    }
}

// The visible-windows flag is ignored, so the dashboard opens on every reopen.
bool AppLifecycleDelegate::applicationShouldHandleReopen(bool) {
    logger_->record(ThermalLogLevel::info, "app.reopen_requested");
    if (openDashboard) {
        openDashboard();
    }
    return true;
}

bool AppLifecycleDelegate::applicationOpenUntitledFile() {
    logger_->record(ThermalLogLevel::info, "app.open_untitled_requested");
    if (openDashboard) {
        openDashboard();
    }
    return true;
}

void AppLifecycleDelegate::applicationWillTerminate() {
    // The hook runs before the log line, so "app.will_terminate" is recorded only after the
    // exported archives are handled.
    if (prepareForTermination) {
        prepareForTermination();
    }
    logger_->record(ThermalLogLevel::notice, "app.will_terminate");
}

} // namespace orvella
