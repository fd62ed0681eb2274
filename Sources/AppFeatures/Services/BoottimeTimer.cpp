// Waits that count time asleep, on timer descriptors watched by the event loop.
#include <AppFeatures/Services/BoottimeTimer.hpp>
#include <QtCore/QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace orvella {
namespace {

// A single pending wait. It watches its timer descriptor for readability, runs `fire` once when
// the timer expires, and then schedules its own deletion. It owns the descriptor and closes it
// when destroyed.
class PendingWait final : public QSocketNotifier {
public:
    PendingWait(int descriptor, std::function<void()> fire, QObject* parent)
        : QSocketNotifier(descriptor, QSocketNotifier::Read, parent), descriptor_(descriptor),
          fire_(std::move(fire)) {
        // The notifier becomes readable when the timer expires, because `schedule` arms each
        // descriptor exactly once.
        connect(this, &QSocketNotifier::activated, this, [this] { expire(); });
    }
    // This runs both after a wait fires and when a pending wait is destroyed with its parent, so
    // the descriptor is closed either way.
    ~PendingWait() override { ::close(descriptor_); }

private:
    void expire() {
        // Disabling first keeps a second activation, arriving before the deferred deletion, from
        // running `fire` again.
        setEnabled(false);
        std::uint64_t expirations = 0;
        // Reading the 8-byte expiration count clears the readable state. The count itself is not
        // needed.
        [[maybe_unused]] const auto bytes = ::read(descriptor_, &expirations, sizeof expirations);
        // The callback is moved into a local so it stays alive while this object is queued for
        // deletion.
        auto fire = std::move(fire_);
        deleteLater();
        fire();
    }

    int descriptor_;
    std::function<void()> fire_;
};

} // namespace

BoottimeTimer::BoottimeTimer() = default;
BoottimeTimer::~BoottimeTimer() = default;

void BoottimeTimer::schedule(Duration delay, std::function<void()> fire) {
    // CLOCK_BOOTTIME keeps counting while the machine is suspended. The descriptor is non-blocking
    // and is not inherited by child processes.
    const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        throw std::system_error(errno, std::generic_category(), "timerfd_create");
    }
    itimerspec when{};
    // A zero or negative delay leaves `it_value` at zero and gets one nanosecond below. For
    // example, 1.5 s becomes `tv_sec` 1 and `tv_nsec` 500000000.
    if (delay > Duration::zero()) {
        when.it_value.tv_sec = static_cast<time_t>(delay.wholeSeconds());
        when.it_value.tv_nsec =
            static_cast<long>(delay.subsecondAttoseconds() / Duration::attosecondsPerNanosecond);
    }
    // A zero value would disarm the timer: a wait of nothing fires on the next turn of the loop.
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) {
        when.it_value.tv_nsec = 1;
    }
    // Flags 0 make the value relative to now. A zero `it_interval` makes the timer one-shot.
    if (::timerfd_settime(descriptor, 0, &when, nullptr) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw std::system_error(error, std::generic_category(), "timerfd_settime");
    }
    // Parenting the wait to `waits_` makes it belong to this timer. Destroying the timer destroys
    // every unfired wait, so `fire` never runs afterwards.
    new PendingWait(descriptor, std::move(fire), &waits_);
}

} // namespace orvella
