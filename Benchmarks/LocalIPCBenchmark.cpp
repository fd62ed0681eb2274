// Round trips over one local IPC connection: a 1 KiB call with a 1 KiB reply, and a small call with a 4 MiB
// reply (the largest answer of the app-agent link); beside them the floor, the same 1 KiB over a bare Unix
// socket pair.
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <chrono>
#include <future>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

// Echoes the request back when replySize is 0. Otherwise it answers every call with replySize
// bytes of 0x5A.
class Echo final : public IpcPerforming {
public:
    explicit Echo(std::size_t replySize) : reply_(replySize, 0x5A) {}
    void perform(IpcBytes request, IpcReplyHandler reply) override {
        reply(reply_.empty() ? std::move(request) : reply_, std::nullopt);
    }

private:
    IpcBytes reply_;
};

// Accepts every incoming connection, giving each one the same exported object and activating it
// before returning.
class Exporting final : public IpcListenerDelegate {
public:
    explicit Exporting(std::shared_ptr<IpcPerforming> object) : object_(std::move(object)) {}
    bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
        connection->setExportedObject(object_);
        connection->activate();
        return true;
    }

private:
    std::shared_ptr<IpcPerforming> object_;
};

void roundTrips(benchmark::State& state, std::size_t requestSize, std::size_t replySize,
                std::chrono::milliseconds idleDeadline = {}) {
    // The service socket lives under a fresh temporary folder named by ORVELLA_RUNTIME_DIR.
    const test::TemporaryFolder folder;
    test::ScopedEnvironment environment;
    environment.set("ORVELLA_RUNTIME_DIR", folder.path().string());
    {
        asio::io_context context;
        // The work guard keeps run() from returning while the context is briefly idle.
        auto work = asio::make_work_guard(context);
        std::thread server([&] { context.run(); });
        std::thread client([&] { context.run(); });
        UnixSocketConnectionFactory factory{context};
        const auto service = *IpcServiceName::make("bench", IpcServiceScope::user);
        // 8u << 20 is 8,388,608 bytes, twice the 4 MiB reply.
        IpcConnectionOptions options{8u << 20};
        options.idleDeadline = idleDeadline;
        auto listener = factory.makeListener(service, options);
        listener->setDelegate(std::make_shared<Exporting>(std::make_shared<Echo>(replySize)));
        listener->activate();
        auto connection = factory.makeConnection(service, options);
        connection->activate();
        auto proxy = connection->remoteProxy([](const IpcError&) {});
        const IpcBytes request(requestSize, 0xA5);

        for (auto _ : state) {
            std::promise<std::size_t> answered;
            // The reply handler reports the reply's size, or 0 when no data came back.
            proxy->perform(request, [&answered](std::optional<IpcBytes> data, std::optional<IpcError>) {
                answered.set_value(data ? data->size() : 0);
            });
            // get() blocks until the handler runs, so each iteration times one full round trip.
            benchmark::DoNotOptimize(answered.get_future().get());
        }
        // A replySize of 0 means an echo. That gives 2048 bytes per 1 KiB call and 64 + 4,194,304
        // bytes per 4 MiB call.
        state.SetBytesProcessed(
            static_cast<std::int64_t>(state.iterations()) *
            static_cast<std::int64_t>(requestSize + (replySize ? replySize : requestSize)));

        // Connections are invalidated first, then the guard is released and the context stopped,
        // so both run() calls return before the joins.
        connection->invalidate();
        listener->invalidate();
        work.reset();
        context.stop();
        server.join();
        client.join();
    }
}

void BM_RoundTrip1KiBCall(benchmark::State& state) {
    roundTrips(state, 1024, 0);
}
// The same with an idle deadline on both ends, as the helper's listener has one: its bookkeeping per message.
void BM_RoundTrip1KiBCallIdleDeadline(benchmark::State& state) {
    roundTrips(state, 1024, 0, std::chrono::minutes{2});
}
void BM_RoundTrip4MiBReply(benchmark::State& state) {
    roundTrips(state, 64, 4u << 20);
}

// Loops over partial reads and writes. It returns false on an error or on end of file, where read
// returns 0.
bool transfer(int fd, std::uint8_t* data, std::size_t size, bool writing) {
    while (size > 0) {
        const auto done = writing ? ::write(fd, data, size) : ::read(fd, data, size);
        if (done <= 0) {
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// The floor: 1 KiB each way over a socket pair, blocking reads and writes, one answering thread.
void BM_RoundTrip1KiBBareSocketPair(benchmark::State& state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    // The server echoes 1024-byte blocks until a read or write fails.
    std::thread server([fd = pair[1]] {
        IpcBytes buffer(1024);
        while (transfer(fd, buffer.data(), buffer.size(), false) &&
               transfer(fd, buffer.data(), buffer.size(), true)) {
        }
    });
    IpcBytes request(1024, 0xA5);
    IpcBytes reply(1024);
    for (auto _ : state) {
        if (!transfer(pair[0], request.data(), request.size(), true) ||
            !transfer(pair[0], reply.data(), reply.size(), false)) {
            state.SkipWithError("the socket pair broke");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    // 1024 bytes each way per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
    ::shutdown(pair[0], SHUT_RDWR);
    // The shutdown above gives the server's read end of file, so its loop stops and the join
    // returns.
    server.join();
    ::close(pair[0]);
    ::close(pair[1]);
}

// Wall time is used because the work happens on other threads, which CPU time of the benchmark
// thread would miss.
BENCHMARK(BM_RoundTrip1KiBBareSocketPair)->UseRealTime();
BENCHMARK(BM_RoundTrip1KiBCall)->UseRealTime();
BENCHMARK(BM_RoundTrip1KiBCallIdleDeadline)->UseRealTime();
BENCHMARK(BM_RoundTrip4MiBReply)->UseRealTime();

} // namespace
} // namespace orvella
