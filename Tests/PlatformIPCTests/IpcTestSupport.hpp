// Shared pieces of the transport tests: a temporary socket root, io threads, child processes, waiting.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcListener.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/SocketBytes.hpp>
#include <Support/TemporaryFolder.hpp>
#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvella::test {

inline IpcBytes bytes(std::string_view text) {
    return IpcBytes(text.begin(), text.end());
}
inline std::string text(const IpcBytes& data) {
    return std::string(data.begin(), data.end());
}

// A one-way counter to wait on: events arrive from io threads, the test waits for a count.
class Events {
public:
    void add(const std::string& event) {
        {
            std::lock_guard lock{mutex_};
            events_.push_back(event);
        }
        changed_.notify_all();
    }
    // Waits until at least count events arrived; false after a generous guard (a hang, not a timing).
    bool waitFor(std::size_t count) {
        std::unique_lock lock{mutex_};
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= count; });
    }
    std::vector<std::string> all() const {
        std::lock_guard lock{mutex_};
        return events_;
    }
    std::size_t count(const std::string& event) const {
        std::lock_guard lock{mutex_};
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// The transport in a temporary root: user sockets under <root>/orvella, privileged ones under <root>/run.
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the io threads; tests that fork do so before, so the child inherits no running threads.
    void startThreads(int count = 3);
    void stopThreads();

    IpcServiceName service(IpcServiceScope scope = IpcServiceScope::user,
                           const std::string& name = "test.service");
    std::shared_ptr<IpcListener> listen(const IpcServiceName& service,
                                        std::shared_ptr<IpcListenerDelegate> delegate,
                                        IpcConnectionOptions options = {});
    std::shared_ptr<IpcConnection> connect(const IpcServiceName& service, Events& events,
                                           IpcConnectionOptions options = {});
    // Sends one call and records "reply:<text>", "error:<code>" or "proxy:<code>" in events.
    static void call(IpcConnection& connection, const std::string& request, Events& events);

    // Event records live until the io threads are gone, since late handlers still report into them.
    Events& newEvents() { return events_.emplace_back(); }

    // Open to others so that a child running as another user can reach the privileged folder.
    TemporaryFolder folder_{0755};
    const std::filesystem::path root_ = folder_.path();
    ScopedEnvironment environment_;
    std::deque<Events> events_;
    asio::io_context context_;
    UnixSocketConnectionFactory factory_{context_};

private:
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
};

// A delegate that exports the given object on every connection it is offered, and reports the connection.
class ExportingDelegate final : public IpcListenerDelegate {
public:
    explicit ExportingDelegate(std::shared_ptr<IpcPerforming> object, Events* events = nullptr)
        : object_(std::move(object)), events_(events) {}

    bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override;

    std::vector<std::shared_ptr<IpcConnection>> connections() const {
        std::lock_guard lock{mutex_};
        return connections_;
    }

private:
    std::shared_ptr<IpcPerforming> object_;
    Events* events_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<IpcConnection>> connections_;
};

// An exported object from a function.
class FunctionService final : public IpcPerforming {
public:
    explicit FunctionService(std::function<void(IpcBytes, IpcReplyHandler)> body) : body_(std::move(body)) {}
    void perform(IpcBytes request, IpcReplyHandler reply) override {
        body_(std::move(request), std::move(reply));
    }

private:
    std::function<void(IpcBytes, IpcReplyHandler)> body_;
};

// A plain stream socket connected to path, or -1.
int connectRaw(const std::filesystem::path& path);

// Runs body in a forked child, which exits with its result; returns the child's pid.
pid_t forkChild(const std::function<int()>& body);
// The child's exit status, or -signal when a signal ended it.
int waitChild(pid_t pid);

// A pipe for one-byte signals between processes.
class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    void send() const;
    // False when nothing arrived within a generous guard.
    bool receive() const;
    void closeReadEnd();
    void closeWriteEnd();

private:
    int fds_[2]{-1, -1};
};

} // namespace orvella::test
