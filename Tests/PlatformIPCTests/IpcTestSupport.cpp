/*
 * Backs the transport test fixture and its helpers. SetUp points both runtime-directory variables
 * into the temporary root, so user and privileged sockets are created under it. startThreads runs
 * the shared io_context on worker threads, which TearDown stops and joins. listen and connect
 * build endpoints from the shared factory and wire their handlers before activating them; call
 * logs each call's outcome into an Events record. Raw sockets, fork and wait helpers and a
 * one-byte pipe let tests act as another process and synchronize with it.
 */
#include "IpcTestSupport.hpp"

#include <Support/BoundedWait.hpp>
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::test {

void SocketTest::SetUp() {
    environment_.set("ORVELLA_RUNTIME_DIR", root_.string());
    environment_.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root_ / "run").string());
}

void SocketTest::TearDown() {
    stopThreads();
}

void SocketTest::startThreads(int count) {
    // The work guard keeps run() from returning while no work is queued; without it the threads
    // could exit before any socket is opened.
    work_.emplace(context_.get_executor());
    for (int i = 0; i < count; ++i) {
        threads_.emplace_back([this] { context_.run(); });
    }
}

void SocketTest::stopThreads() {
    // Dropping the guard and stopping the context makes every run() return, so the joins below
    // cannot block; clearing threads_ lets startThreads be called again.
    work_.reset();
    context_.stop();
    for (auto& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

IpcServiceName SocketTest::service(IpcServiceScope scope, const std::string& name) {
    // The optional is dereferenced unchecked, so callers must pass a name that make accepts.
    return *IpcServiceName::make(name, scope);
}

std::shared_ptr<IpcListener> SocketTest::listen(const IpcServiceName& service,
                                                std::shared_ptr<IpcListenerDelegate> delegate,
                                                IpcConnectionOptions options) {
    auto listener = factory_.makeListener(service, options);
    listener->setDelegate(std::move(delegate));
    listener->activate();
    return listener;
}

std::shared_ptr<IpcConnection> SocketTest::connect(const IpcServiceName& service, Events& events,
                                                   IpcConnectionOptions options) {
    auto connection = factory_.makeConnection(service, options);
    // The handlers capture events by reference, so the record must outlive any io work of this
    // connection.
    connection->setInterruptionHandler([&events] { events.add("interrupted"); });
    connection->setInvalidationHandler([&events] { events.add("invalidated"); });
    connection->activate();
    return connection;
}

void SocketTest::call(IpcConnection& connection, const std::string& request, Events& events) {
    auto proxy = connection.remoteProxy(
        [&events](const IpcError& error) { events.add("proxy:" + std::to_string(error.code)); });
    proxy->perform(bytes(request), [&events](std::optional<IpcBytes> data, std::optional<IpcError> error) {
        if (error) {
            events.add("error:" + std::to_string(error->code));
        } else {
            events.add("reply:" + (data ? text(*data) : std::string{"<none>"}));
        }
    });
}

bool ExportingDelegate::shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) {
    // The exported object and handlers are set before activate, so they are in place for the
    // connection's first event.
    connection->setExportedObject(object_);
    if (events_) {
        connection->setInterruptionHandler([events = events_] { events->add("server-interrupted"); });
        connection->setInvalidationHandler([events = events_] { events->add("server-invalidated"); });
    }
    {
        // Test threads read connections_ through connections() while io threads append here.
        std::lock_guard lock{mutex_};
        connections_.push_back(connection);
    }
    connection->activate();
    return true;
}

int connectRaw(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied; the zeroed address keeps the path
    // NUL-terminated, and longer paths are truncated.
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    // Returns -1 when either socket or connect fails.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    return fd;
}

pid_t forkChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // An escaping exception becomes exit status 98. _exit ends the child without running
        // atexit handlers or returning into the test framework.
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    return pid;
}

int waitChild(pid_t pid) {
    // A child that hangs is killed after a guard and counts as failed.
    const auto ended = waitForChild(pid);
    if (!ended) {
        return -1000;
    }
    const int status = *ended;
    // A normal exit yields 0 to 255 and a signal its negated number, e.g. SIGKILL (9) gives -9.
    // The -1000 for a hung child therefore matches neither.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

SignalPipe::SignalPipe() {
    // O_CLOEXEC keeps both ends out of programs a child execs.
    if (::pipe2(fds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
}

SignalPipe::~SignalPipe() {
    closeReadEnd();
    closeWriteEnd();
}

void SignalPipe::send() const {
    const char byte = 1;
    // A failed write is ignored; the reader then gives up in receive.
    [[maybe_unused]] auto written = ::write(fds_[1], &byte, 1);
}

bool SignalPipe::receive() const {
    pollfd entry{fds_[0], POLLIN, 0};
    // Waits at most 20000 ms. Once the write end is closed, poll reports readiness and read
    // returns 0, so receive yields false.
    if (::poll(&entry, 1, 20000) != 1) {
        return false;
    }
    char byte = 0;
    return ::read(fds_[0], &byte, 1) == 1;
}

void SignalPipe::closeReadEnd() {
    if (fds_[0] >= 0) {
        ::close(fds_[0]);
        // Resetting to -1 makes a repeated close and the destructor skip this end.
        fds_[0] = -1;
    }
}

void SignalPipe::closeWriteEnd() {
    if (fds_[1] >= 0) {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
}

} // namespace orvella::test
