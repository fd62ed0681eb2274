// The fixed provider and the model it feeds.
#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <stdexcept>

namespace orvella::test {

FixedDashboardProvider::FixedDashboardProvider(std::optional<DashboardSnapshot> snapshot, std::string failure)
    : snapshot_(std::move(snapshot)), failure_(std::move(failure)) {}

void FixedDashboardProvider::fetchDashboard(std::int64_t, FetchCompletion completion) {
    // With neither a snapshot nor a failure the completion is dropped, so the model stays
    // connecting.
    if (!snapshot_ && failure_.empty()) {
        return;
    }
    // The zero-delay timer makes the answer come on a later turn of the event loop, never during
    // the call. The weak_ptr to alive_ expires when the provider is destroyed, and the queued
    // lambda then returns before touching this.
    QTimer::singleShot(0, [this, alive = std::weak_ptr<int>(alive_), completion = std::move(completion)] {
        if (alive.expired()) {
            return;
        }
        if (snapshot_) {
            completion(*snapshot_);
        } else {
            completion(std::make_exception_ptr(std::runtime_error(failure_)));
        }
    });
}

// The completion is dropped unanswered.
void FixedDashboardProvider::deleteHistory(DeleteCompletion) {}

void FixedDashboardProvider::submitCoolingIntent(UUID, std::uint64_t, CoolingIntent, IntentCompletion) {}

// woken is dropped and the returned Sleep never fires, so the model's polling never resumes.
std::unique_ptr<ContinuousSleeping::Sleep> NeverWakingSleeper::sleep(Duration, std::function<void()>) {
    return std::make_unique<Sleep>();
}

std::unique_ptr<DashboardViewModel> fetchedDashboardModel(std::optional<DashboardSnapshot> snapshot,
                                                          std::string failure) {
    // Read before the snapshot and failure are moved into the provider.
    const bool answers = snapshot.has_value() || !failure.empty();
    auto model = std::make_unique<DashboardViewModel>(
        std::make_unique<FixedDashboardProvider>(std::move(snapshot), std::move(failure)),
        std::make_unique<NeverWakingSleeper>());
    // With nothing to answer, no refresh is made, and the model is returned still connecting.
    if (answers) {
        bool done = false;
        model->refresh([&done] { done = true; });
        // Bounded: a fetch that never completes fails its test or screenshot instead of hanging it.
        QDeadlineTimer guard(20'000);
        // processEvents runs the provider's zero-delay timer; each pass spends at most 50 ms, and
        // the 20-second guard throws if done never turns true.
        while (!done) {
            if (guard.hasExpired()) {
                throw std::runtime_error("the fixed dashboard's fetch never completed");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    return model;
}

} // namespace orvella::test
