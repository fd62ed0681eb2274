// One timerfd on CLOCK_BOOTTIME per sleep, watched by a socket notifier of the calling thread.
#include <AppFeatures/Dashboard/BootTimeSleeper.hpp>
#include <QtCore/QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvella {

namespace {

class BootTimeSleep final : public ContinuousSleeping::Sleep {
public:
    BootTimeSleep(Duration duration, std::function<void()> woken) : woken_(std::move(woken)) {
        descriptor_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (descriptor_ < 0) {
            throw std::system_error(errno, std::generic_category(), "timerfd_create(CLOCK_BOOTTIME)");
        }
        // A zero expiry would disarm the timer: the shortest wait is one nanosecond.
        const Int128 nanoseconds = duration.totalAttoseconds() / Duration::attosecondsPerNanosecond;
        const Int128 wait = nanoseconds < 1 ? 1 : nanoseconds;
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(wait / 1'000'000'000);
        expiry.it_value.tv_nsec = static_cast<long>(wait % 1'000'000'000);
        if (::timerfd_settime(descriptor_, 0, &expiry, nullptr) != 0) {
            const int error = errno;
            ::close(descriptor_);
            throw std::system_error(error, std::generic_category(), "timerfd_settime");
        }
        notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { fire(); });
    }

    ~BootTimeSleep() override {
        notifier_->setEnabled(false);
        notifier_->disconnect();
        if (firing_) {
            // Destroyed by its own function, inside the notifier's signal: the event loop deletes the
            // notifier once the signal has returned.
            notifier_->deleteLater();
        } else {
            delete notifier_;
        }
        ::close(descriptor_);
    }

private:
    void fire() {
        std::uint64_t expirations = 0;
        if (::read(descriptor_, &expirations, sizeof expirations) != sizeof expirations) {
            return;
        }
        notifier_->setEnabled(false);
        // The function may destroy this sleep: nothing of it is touched afterwards (and it stays marked as
        // firing when it survives, which only costs a deferred delete).
        auto woken = std::move(woken_);
        woken_ = nullptr;
        if (woken) {
            firing_ = true;
            woken();
        }
    }

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool firing_ = false;
    std::function<void()> woken_;
};

} // namespace

std::unique_ptr<ContinuousSleeping::Sleep> BootTimeSleeper::sleep(Duration duration,
                                                                  std::function<void()> woken) {
    return std::make_unique<BootTimeSleep>(duration, std::move(woken));
}

} // namespace orvella
