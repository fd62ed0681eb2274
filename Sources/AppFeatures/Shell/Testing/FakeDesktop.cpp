// The scripted desktop and alerts.
#include <AppFeatures/Shell/Testing/FakeDesktop.hpp>
#include <utility>

namespace orvella::test {

void FakeDesktop::openFolder(const std::filesystem::path& folder, Completion completion) {
    answer({"openFolder", folder}, completion);
}

void FakeDesktop::openFile(const std::filesystem::path& file, Completion completion) {
    answer({"openFile", file}, completion);
}

void FakeDesktop::revealFile(const std::filesystem::path& file, Completion completion) {
    answer({"revealFile", file}, completion);
}

void FakeDesktop::openAddress(const QUrl& address, Completion completion) {
    // An address request carries an empty path, so tests compare only its address.
    answer({"openAddress", {}, address}, completion);
}

// Records the request first, then answers during the call with the scripted opens value; a null
// completion is recorded but never called.
void FakeDesktop::answer(Request request, const Completion& completion) {
    requests.push_back(std::move(request));
    if (completion) {
        completion(opens);
    }
}

// The alert is recorded even when presented is empty; with holdsAlerts set, the callback waits in
// held_ until dismissAll().
void FakeAlerts::presentError(const QString& title, const QString& message, std::function<void()> presented) {
    alerts.push_back(Alert{title, message});
    if (!presented) {
        return;
    }
    if (holdsAlerts) {
        held_.push_back(std::move(presented));
    } else {
        presented();
    }
}

void FakeAlerts::dismissAll() {
    // exchange empties held_ before any callback runs, so a callback that presents a new held
    // alert queues it for the next dismissAll() instead of growing the vector being iterated.
    for (auto& presented : std::exchange(held_, {})) {
        presented();
    }
}

} // namespace orvella::test
