// Brings work from other threads (the agent client's Asio thread) to the thread that made the queue, the
// app's GUI thread, through its Qt event loop.
#pragma once

#include <functional>
#include <memory>

namespace orvella {

class MainThreadQueue {
    struct Shared;

public:
    // A copyable handle for other threads.
    class Poster {
    public:
        // Runs `work` later on the queue's thread, in posting order; dropped when the queue is gone first.
        // Callable from any thread.
        void post(std::function<void()> work) const;

    private:
        friend class MainThreadQueue;
        explicit Poster(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        std::shared_ptr<Shared> shared_;
    };

    // Made, used and destroyed on the one thread that runs the work; that thread needs a Qt event loop.
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    Poster poster() const { return Poster(shared_); }

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace orvella
