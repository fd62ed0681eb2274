// What the app does at the moments of its life: after launching and on every reopen it shows the
// dashboard, closing the last window leaves it running in the tray, and terminating first deletes what
// it exported. Lives on the GUI thread.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <functional>
#include <memory>

namespace orvella {

class AppLifecycleDelegate {
public:
    explicit AppLifecycleDelegate(std::shared_ptr<EventLogging> logger);

    // Set by the composition root; each may stay unset.
    std::function<void()> openDashboard;
    std::function<void()> prepareForTermination;

    // Logs "app.did_finish_launching" and opens the dashboard, so the window shows at every launch.
    void applicationDidFinishLaunching();
    // A second launch of the app: logs "app.reopen_requested" and opens the dashboard, whether or not a
    // window is visible. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Logs "app.open_untitled_requested" and opens the dashboard. Always true.
    bool applicationOpenUntitledFile();
    // Never: the app stays in the tray with its window closed.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }
    // Prepares for termination (deleting the exported archives), then logs "app.will_terminate".
    void applicationWillTerminate();

private:
    std::shared_ptr<EventLogging> logger_;
};

} // namespace orvella
