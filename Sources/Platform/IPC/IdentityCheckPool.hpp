// The threads that run a listener's identity checks.
//
// A check runs on one of a fixed number of workers. A check that passes its deadline is written off: a new
// worker takes its place at once, and the written-off thread ends by itself whenever the kernel lets the
// check return, delivering nothing. A check stuck for good thus costs one idle thread, never a place in the
// pool, and nothing ever waits for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace orvella::unix_socket {

// What one run of a check decided; a check that threw refuses, and what it said goes to the fault sink.
struct CheckVerdict {
    bool admitted = false;
    std::optional<std::string> failure;
    // A refusal's cause and reason, as the check named them (static texts).
    std::string_view cause = {};
    std::string_view reason = {};
};

class IdentityCheckPool {
public:
    class Job;
    // What became of a job at its deadline.
    enum class Expiry {
        notStarted, // it was still waiting for a worker and never runs
        writtenOff, // it runs on: its worker was replaced
        finished,   // it returned in time; its verdict is on its way
    };

    explicit IdentityCheckPool(std::size_t workers);
    // Checks not started never run and no verdict is delivered from here on; waits for the checks that
    // run and are not written off.
    ~IdentityCheckPool();
    IdentityCheckPool(const IdentityCheckPool&) = delete;
    IdentityCheckPool& operator=(const IdentityCheckPool&) = delete;

    // Runs check on a worker, then deliver with its verdict on that worker, unless the job expired first.
    // Both must be quick to destroy and must not throw.
    std::shared_ptr<Job> submit(std::function<CheckVerdict()> check,
                                std::function<void(CheckVerdict)> deliver);
    // The job's deadline has come. Its deliver is dropped now unless it finished; a job written off keeps
    // keepAlive until its check returns (a caller counts the checks still stuck by it).
    Expiry expire(const std::shared_ptr<Job>& job, std::shared_ptr<void> keepAlive);

private:
    struct State;
    static void work(const std::shared_ptr<State>& state, std::uint64_t worker);

    std::shared_ptr<State> state_;
};

} // namespace orvella::unix_socket
