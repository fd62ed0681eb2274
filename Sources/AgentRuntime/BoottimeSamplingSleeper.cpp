// A timer descriptor on CLOCK_BOOTTIME watched by the event loop.
#include <AgentRuntime/BoottimeSamplingSleeper.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace orvella {
namespace {

int boottimeTimer() {
    const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0) {
        throw std::system_error(errno, std::generic_category(), "timerfd_create(CLOCK_BOOTTIME)");
    }
    return descriptor;
}

itimerspec once(Duration delay) {
    itimerspec when{};
    if (delay > Duration::zero()) {
        when.it_value.tv_sec = static_cast<time_t>(delay.wholeSeconds());
        when.it_value.tv_nsec =
            static_cast<long>(delay.subsecondAttoseconds() / Duration::attosecondsPerNanosecond);
    }
    // A zero value would disarm the timer: a sleep of nothing ends on the next turn of the loop.
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) {
        when.it_value.tv_nsec = 1;
    }
    return when;
}

} // namespace

BoottimeSamplingSleeper::BoottimeSamplingSleeper(asio::any_io_executor executor)
    : executor_(executor), timer_(executor, boottimeTimer()) {}

asio::awaitable<void> BoottimeSamplingSleeper::sleep(Duration duration) {
    const itimerspec when = once(duration);
    if (::timerfd_settime(timer_.native_handle(), 0, &when, nullptr) != 0) {
        co_return; // an unarmed timer would never fire: the pass runs again at once
    }
    std::error_code woken;
    co_await timer_.async_wait(asio::posix::stream_descriptor::wait_read,
                               asio::redirect_error(asio::use_awaitable, woken));
    // Disarm (after an early wake) and take the expiration count, so the next sleep starts clean.
    const itimerspec disarmed{};
    ::timerfd_settime(timer_.native_handle(), 0, &disarmed, nullptr);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto bytes = ::read(timer_.native_handle(), &expirations, sizeof expirations);
}

void BoottimeSamplingSleeper::wake() {
    asio::post(executor_, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->timer_.cancel();
        }
    });
}

} // namespace orvella
