// The power source over the system bridge's observer, and that observer watched on the main loop.
#include <AgentRuntime/IOKitPowerEventSource.hpp>
#include <CSystemBridge/CSystemBridge.h>
#include <algorithm>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace orvella {
namespace {

constexpr std::chrono::milliseconds longestRetry = std::chrono::seconds(10);

// The bridge's observer has no thread of its own: it offers a descriptor, and whoever waits for it lets
// it process. Here the main loop waits; processing, re-registering and closing take one lock, so that
// no callback runs once close() has returned.
class BridgePowerEventObserver final : public std::enable_shared_from_this<BridgePowerEventObserver> {
public:
    BridgePowerEventObserver(asio::any_io_executor loop, void* context, std::chrono::milliseconds firstRetry)
        : loop_(std::move(loop)), context_(context), timer_(loop_), firstRetry_(firstRetry),
          nextRetry_(firstRetry) {}
    ~BridgePowerEventObserver() { close(); }
    BridgePowerEventObserver(const BridgePowerEventObserver&) = delete;
    BridgePowerEventObserver& operator=(const BridgePowerEventObserver&) = delete;

    // Throws registrationFailed with the bridge's status.
    void open() {
        std::lock_guard guard{lock_};
        const std::int32_t status = registerObserver();
        if (status != 0) {
            throw IOKitPowerEventSourceError::registrationFailed(status);
        }
    }

    void close() {
        std::lock_guard guard{lock_};
        closed_ = true;
        timer_.cancel();
        release();
    }

private:
    // With lock_ held. 0, or the bridge's status.
    std::int32_t registerObserver() {
        OVPowerEventObserver* created = nullptr;
        const std::int32_t status = ov_power_event_observer_create(
            &IOKitPowerEventSource::receiveSystemPowerEvent, context_, &created);
        if (status != 0) {
            return status;
        }
        // A duplicate, so that the loop's descriptor never outlives the observer's own, nor closes it.
        const int duplicate = ::fcntl(ov_power_event_observer_descriptor(created), F_DUPFD_CLOEXEC, 3);
        if (duplicate < 0) {
            ov_power_event_observer_destroy(created);
            return 4;
        }
        observer_ = created;
        descriptor_.emplace(loop_, duplicate);
        // Events read while registering (a signal that came with the reply) are processed at once.
        asio::post(loop_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->readable({});
            }
        });
        return 0;
    }

    // With lock_ held.
    void release() {
        descriptor_.reset();
        if (observer_ != nullptr) {
            ov_power_event_observer_destroy(observer_);
            observer_ = nullptr;
        }
    }

    void readable(const std::error_code& error) {
        std::lock_guard guard{lock_};
        if (closed_ || error || observer_ == nullptr) {
            return;
        }
        if (ov_power_event_observer_process(observer_) != 0) {
            // The channel is gone: register again once it may be back.
            release();
            scheduleRetry();
            return;
        }
        descriptor_->async_wait(asio::posix::stream_descriptor::wait_read,
                                [weak = weak_from_this()](const std::error_code& waited) {
                                    if (const auto self = weak.lock()) {
                                        self->readable(waited);
                                    }
                                });
    }

    // With lock_ held.
    void scheduleRetry() {
        timer_.expires_after(nextRetry_);
        timer_.async_wait([weak = weak_from_this()](const std::error_code& error) {
            const auto self = weak.lock();
            if (!self || error) {
                return;
            }
            std::lock_guard guard{self->lock_};
            if (self->closed_) {
                return;
            }
            if (self->registerObserver() == 0) {
                self->nextRetry_ = self->firstRetry_;
                return;
            }
            self->nextRetry_ = std::min(self->nextRetry_ * 2, longestRetry);
            self->scheduleRetry();
        });
    }

    const asio::any_io_executor loop_;
    void* const context_;
    std::mutex lock_;
    // Guarded by lock_.
    OVPowerEventObserver* observer_ = nullptr;
    std::optional<asio::posix::stream_descriptor> descriptor_;
    asio::steady_timer timer_;
    const std::chrono::milliseconds firstRetry_;
    std::chrono::milliseconds nextRetry_;
    bool closed_ = false;
};

} // namespace

IOKitPowerEventSourceError::IOKitPowerEventSourceError(Case errorCase, std::int32_t code)
    : case_(errorCase), code_(code),
      description_(errorCase == Case::alreadyStarted
                       ? "The power event source is already started."
                       : "Power event registration failed with status " + std::to_string(code) + ".") {}

IOKitPowerEventSource::IOKitPowerEventSource(asio::any_io_executor loop, std::chrono::milliseconds firstRetry)
    : IOKitPowerEventSource(
          [loop = std::move(loop), firstRetry](void* context) -> ObserverHandle {
              auto observer = std::make_shared<BridgePowerEventObserver>(loop, context, firstRetry);
              observer->open();
              return observer;
          },
          [](const ObserverHandle& observer) {
              static_cast<BridgePowerEventObserver*>(observer.get())->close();
          }) {}

IOKitPowerEventSource::IOKitPowerEventSource(MakeObserver makeObserver, DestroyObserver destroyObserver)
    : makeObserver_(std::move(makeObserver)), destroyObserver_(std::move(destroyObserver)) {}

IOKitPowerEventSource::~IOKitPowerEventSource() {
    stop();
}

void IOKitPowerEventSource::start(Handler handler) {
    {
        std::lock_guard guard{lock_};
        if (observer_ || handler_) {
            throw IOKitPowerEventSourceError::alreadyStarted();
        }
        handler_ = std::move(handler);
    }
    // Outside the lock: a registration may deliver an event at once, and the callback takes the lock.
    ObserverHandle observer;
    try {
        observer = makeObserver_(this);
    } catch (...) {
        std::lock_guard guard{lock_};
        handler_ = nullptr;
        throw;
    }
    std::lock_guard guard{lock_};
    observer_ = std::move(observer);
}

void IOKitPowerEventSource::stop() {
    ObserverHandle observer;
    {
        std::lock_guard guard{lock_};
        observer = std::exchange(observer_, nullptr);
        handler_ = nullptr;
    }
    if (observer) {
        destroyObserver_(observer);
    }
}

void IOKitPowerEventSource::receiveSystemPowerEvent(void* context, std::int32_t kind) {
    if (context == nullptr || (kind != OV_POWER_EVENT_WILL_SLEEP && kind != OV_POWER_EVENT_HAS_POWERED_ON)) {
        return;
    }
    auto& source = *static_cast<IOKitPowerEventSource*>(context);
    Handler handler;
    {
        std::lock_guard guard{source.lock_};
        handler = source.handler_;
    }
    if (handler) {
        handler(kind == OV_POWER_EVENT_WILL_SLEEP ? AgentPowerEvent::willSleep : AgentPowerEvent::didWake);
    }
}

} // namespace orvella
