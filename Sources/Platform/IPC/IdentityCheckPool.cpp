// Workers for identity checks, with stuck checks written off and their workers replaced.
#include <Platform/IPC/IdentityCheckPool.hpp>
#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace orvella::unix_socket {

// Every field of a job and of the state is guarded by the state's mutex, but the check itself, which
// nothing changes once the job is made.
class IdentityCheckPool::Job {
public:
    enum class Status { queued, running, finished, cancelled, writtenOff };

    Job(std::function<CheckVerdict()> check, std::function<void(CheckVerdict)> deliver)
        : check(std::move(check)), deliver(std::move(deliver)) {}

    std::function<CheckVerdict()> check;
    std::function<void(CheckVerdict)> deliver;
    Status status = Status::queued;
    std::uint64_t worker = 0;
    std::shared_ptr<void> keepAlive;
};

// Written-off workers hold it too, so it outlives the pool as long as they run.
struct IdentityCheckPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> queue;
    // The live workers by number; a written-off worker is detached and leaves this map.
    std::map<std::uint64_t, std::thread> workers;
    std::uint64_t nextWorker = 0;
    // Replacements that could not be started (no thread to be had); tried again with the next job.
    std::size_t missingWorkers = 0;
    bool stopping = false;

    void startWorker(const std::shared_ptr<State>& self) {
        const auto number = nextWorker;
        workers.emplace(number, std::thread{[self, number] { IdentityCheckPool::work(self, number); }});
        ++nextWorker;
    }
    // A failure leaves the place to be filled later, so a want of threads never ends a caller.
    void replaceWorkers(const std::shared_ptr<State>& self) {
        for (; missingWorkers > 0 && !stopping; --missingWorkers) {
            try {
                startWorker(self);
            } catch (const std::system_error&) {
                return;
            }
        }
    }
};

IdentityCheckPool::IdentityCheckPool(std::size_t workers) : state_(std::make_shared<State>()) {
    std::lock_guard lock{state_->mutex};
    state_->missingWorkers = std::max<std::size_t>(workers, 1);
    state_->replaceWorkers(state_);
    if (state_->workers.empty()) {
        throw std::system_error(EAGAIN, std::generic_category(), "no thread for identity checks");
    }
}

IdentityCheckPool::~IdentityCheckPool() {
    std::vector<std::thread> live;
    std::deque<std::shared_ptr<Job>> unstarted;
    {
        std::lock_guard lock{state_->mutex};
        state_->stopping = true;
        unstarted.swap(state_->queue);
        for (auto& job : unstarted) {
            job->status = Job::Status::cancelled;
        }
        for (auto& [number, thread] : state_->workers) {
            live.push_back(std::move(thread));
        }
        state_->workers.clear();
    }
    state_->wake.notify_all();
    for (auto& thread : live) {
        thread.join();
    }
}

std::shared_ptr<IdentityCheckPool::Job> IdentityCheckPool::submit(std::function<CheckVerdict()> check,
                                                                  std::function<void(CheckVerdict)> deliver) {
    auto job = std::make_shared<Job>(std::move(check), std::move(deliver));
    {
        std::lock_guard lock{state_->mutex};
        state_->replaceWorkers(state_);
        state_->queue.push_back(job);
    }
    state_->wake.notify_one();
    return job;
}

IdentityCheckPool::Expiry IdentityCheckPool::expire(const std::shared_ptr<Job>& job,
                                                    std::shared_ptr<void> keepAlive) {
    std::function<void(CheckVerdict)> dropped;
    std::unique_lock lock{state_->mutex};
    switch (job->status) {
    case Job::Status::finished:
        return Expiry::finished;
    case Job::Status::running: {
        job->status = Job::Status::writtenOff;
        job->keepAlive = std::move(keepAlive);
        dropped = std::exchange(job->deliver, nullptr);
        if (const auto found = state_->workers.find(job->worker); found != state_->workers.end()) {
            found->second.detach();
            state_->workers.erase(found);
        }
        ++state_->missingWorkers;
        state_->replaceWorkers(state_);
        lock.unlock();
        return Expiry::writtenOff;
    }
    case Job::Status::queued:
    case Job::Status::cancelled:
    case Job::Status::writtenOff:
        job->status = Job::Status::cancelled;
        dropped = std::exchange(job->deliver, nullptr);
        lock.unlock();
        return Expiry::notStarted;
    }
    return Expiry::notStarted;
}

void IdentityCheckPool::work(const std::shared_ptr<State>& state, std::uint64_t worker) {
    std::unique_lock lock{state->mutex};
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->stopping) {
            return;
        }
        const auto job = std::move(state->queue.front());
        state->queue.pop_front();
        if (job->status != Job::Status::queued) {
            continue; // expired before it started
        }
        job->status = Job::Status::running;
        job->worker = worker;
        lock.unlock();
        // Nobody else touches the check itself, so it runs without the mutex.
        auto verdict = job->check();
        lock.lock();
        if (job->status == Job::Status::writtenOff) {
            // A replacement has this worker's place: this thread ends here, and with it what it kept alive.
            auto keepAlive = std::move(job->keepAlive);
            lock.unlock();
            return;
        }
        job->status = Job::Status::finished;
        // Under the mutex, so that a pool being destroyed delivers nothing more.
        if (!state->stopping && job->deliver) {
            std::exchange(job->deliver, nullptr)(std::move(verdict));
        }
    }
}

} // namespace orvella::unix_socket
