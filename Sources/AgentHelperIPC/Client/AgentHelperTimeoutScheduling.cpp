// Request time-outs in one deadline queue under one Asio steady timer.
#include <AgentHelperIPC/Client/AgentHelperTimeoutScheduling.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace orvella {

// The entries are guarded by a mutex, since any thread schedules and cancels; the timer belongs to the
// executor. Its waits hold the queue, which therefore lives until its last wait has ended.
class AsioTimeoutScheduler::Queue : public std::enable_shared_from_this<Queue> {
public:
    using Clock = std::chrono::steady_clock;
    // Deadlines in order; the sequence number keeps equal deadlines apart, in the order they came.
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    explicit Queue(asio::any_io_executor executor) : executor_(executor), timer_(std::move(executor)) {}

    Key add(Clock::time_point deadline, std::function<void()> work) {
        Key key;
        bool earlierThanTheTimer = false;
        {
            std::lock_guard lock{mutex_};
            key = Key{deadline, nextSequence_++};
            entries_.emplace(key, std::move(work));
            earlierThanTheTimer = !armedFor_ || deadline < *armedFor_;
        }
        if (earlierThanTheTimer) {
            asio::dispatch(executor_, [self = shared_from_this()] { self->arm(); });
        }
        return key;
    }

    void remove(const Key& key) {
        std::function<void()> work;
        {
            std::lock_guard lock{mutex_};
            if (const auto found = entries_.find(key); found != entries_.end()) {
                work = std::move(found->second);
                entries_.erase(found);
            }
        }
        // Whatever the work holds is let go outside the lock.
    }

    void stop() {
        std::map<Key, std::function<void()>> dropped;
        {
            std::lock_guard lock{mutex_};
            stopped_ = true;
            dropped.swap(entries_);
        }
        asio::post(executor_, [self = shared_from_this()] { self->timer_.cancel(); });
    }

private:
    // On the executor: makes the timer wait for the earliest deadline, unless it already waits for one no
    // later.
    void arm() {
        Clock::time_point deadline;
        {
            std::lock_guard lock{mutex_};
            if (stopped_ || entries_.empty()) {
                return;
            }
            deadline = entries_.begin()->first.first;
            if (armedFor_ && *armedFor_ <= deadline) {
                return;
            }
            armedFor_ = deadline;
        }
        // A wait for a later deadline ends as cancelled, and its handler does nothing.
        timer_.expires_at(deadline);
        timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
            if (!error) {
                self->fire();
            }
        });
    }

    // On the executor, when the timer went off: runs the work that is due, then waits for the next.
    void fire() {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock{mutex_};
            armedFor_.reset();
            const auto now = Clock::now();
            while (!entries_.empty() && entries_.begin()->first.first <= now) {
                due.push_back(std::move(entries_.begin()->second));
                entries_.erase(entries_.begin());
            }
        }
        for (auto& work : due) {
            work();
        }
        arm();
    }

    asio::any_io_executor executor_;
    asio::steady_timer timer_;

    std::mutex mutex_;
    std::map<Key, std::function<void()>> entries_;
    std::uint64_t nextSequence_ = 0;
    // The deadline the timer waits for, while it waits.
    std::optional<Clock::time_point> armedFor_;
    bool stopped_ = false;
};

AsioTimeoutScheduler::AsioTimeoutScheduler(asio::any_io_executor executor)
    : queue_(std::make_shared<Queue>(std::move(executor))) {}

AsioTimeoutScheduler::~AsioTimeoutScheduler() {
    queue_->stop();
}

std::function<void()> AsioTimeoutScheduler::schedule(std::chrono::nanoseconds delay,
                                                     std::function<void()> work) {
    using Clock = Queue::Clock;
    const auto now = Clock::now();
    // The longest delays end at the end of the clock instead of overflowing it.
    const auto deadline = delay >= Clock::time_point::max() - now
                              ? Clock::time_point::max()
                              : now + std::chrono::duration_cast<Clock::duration>(delay);
    const auto key = queue_->add(deadline, std::move(work));
    return [queue = std::weak_ptr<Queue>(queue_), key] {
        if (const auto alive = queue.lock()) {
            alive->remove(key);
        }
    };
}

} // namespace orvella
