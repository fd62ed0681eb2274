// Round trips of acquire, update and release between the agent's client and the helper's server over a real
// socket, next to the same exchange on the bare local IPC layer and on a bare Unix socket pair, with
// request and reply of the same sizes as the frames.
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentHelperIPC/Server/AgentHelperXPCServer.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvella {
namespace {

// Passed as the server's own requirement and as the client's connection source.
const std::string ownRequirement = "identifier \"tech.larkspan.orvella.agent-helper-link-benchmark\"";
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
// The one session that InstantHandler grants and that the update and release requests name.
const SessionID session{UUID::random()};

// Built once, so every iteration sends identical bytes.
const AcquireSessionRequest acquireRequest{RequestID{UUID::random()}, ClientInstanceID{UUID::random()},
                                           lease};
// Sequence 1 is sent on every iteration; the demand and the 32-byte digest are fixed.
const ControlUpdateRequest updateRequest{session, ControlSequence::validating(1),
                                         NormalizedDemand::validating(4200),
                                         ReasonDigest::validating(std::vector<std::uint8_t>(32, 7))};
const ReleaseSessionRequest releaseRequest{session};

// Answers at once. A release is answered "busy", which keeps the session's record, so that every iteration
// releases the same owned session.
class InstantHandler final : public AgentHelperControlHandling {
public:
    AgentHelperHealthSnapshot healthSnapshot() override {
        return {AgentHelperProtocolVersion::current, AgentHelperHealthState::appleOwned, false, false,
                AgentHelperAdapterProfile::mac165FanV1};
    }
    // Every acquire, repeated or not, is granted the same session and lease.
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest&) override {
        return SessionAcquisitionResult::acquired(SessionGrant{session, lease});
    }
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override {
        // Echoes the request's sequence and demand back as applied.
        return UpdateControlResult::applied(
            {request.sequence, request.demand, ControlApplicationKind::applied}, lease);
    }
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest&) override {
        return RestoreSystemControlResult::restored(RestorationResult::notRequired());
    }
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest&) override {
        return ReleaseSessionResult::rejected(ReleaseSessionRejection::operationInProgress);
    }
};

struct Everyone final : AgentHelperPeerAuthorizing {
    // Permits every peer, so peer authorization never rejects the benchmark's own client.
    bool permits(const AgentHelperPeerIdentity&) const override { return true; }
};

enum class Operation { acquire, update, release };

AgentHelperWireRequest wireRequest(Operation operation) {
    switch (operation) {
    case Operation::acquire:
        return AgentHelperWireRequest::acquire(acquireRequest);
    case Operation::update:
        return AgentHelperWireRequest::update(updateRequest);
    case Operation::release:
        return AgentHelperWireRequest::release(releaseRequest);
    }
    // Reached only by a value outside the three enumerators.
    return AgentHelperWireRequest::health();
}

// The frames of one exchange, as the link sends them.
std::pair<IpcBytes, IpcBytes> frames(Operation operation) {
    // The reply frames come from the same handler answers the link's server gives, so the IPC and
    // bare benchmarks move replies built the same way.
    InstantHandler handler;
    const AgentHelperWireCodec codec;
    const auto request = wireRequest(operation);
    // Starts as a health response because the variable needs a value before the switch, which
    // always overwrites it.
    AgentHelperWireResponse response = AgentHelperWireResponse::health(handler.healthSnapshot());
    switch (operation) {
    case Operation::acquire:
        response = AgentHelperWireResponse::acquisition(handler.acquireSession(acquireRequest));
        break;
    case Operation::update:
        response = AgentHelperWireResponse::update(handler.updateControl(updateRequest));
        break;
    case Operation::release:
        response = AgentHelperWireResponse::release(handler.releaseSession(releaseRequest));
        break;
    }
    // One id for both frames, so the reply names the request it answers.
    const auto id = UUID::random();
    return {codec.encodeRequest(request, id, AgentHelperProtocolVersion::current),
            codec.encodeResponse(response, id, AgentHelperProtocolVersion::current)};
}

// A temporary socket folder and the two sides, each on its own one-thread io_context as in two processes:
// the helper's on a thread of its own, the agent's on the benchmark's thread (as the bare client is). The
// agent's side makes its calls from inside its io_context, as the agent's control loop does, so that what
// is measured is the link and not the way into the io_context from outside it.
class Link {
public:
    Link() {
        // Points the runtime directory at the temporary folder; this happens before any listener
        // or connection is made.
        environment_.set("ORVELLA_RUNTIME_DIR", folder_.path().string());
        // helper.run() does not return while work_ holds it, even with no pending work.
        server_ = std::thread([this] { helper.run(); });
    }
    ~Link() {
        // Releases the guard and stops helper so that run() returns. Without this, join would wait
        // forever.
        work_.reset();
        helper.stop();
        server_.join();
    }

    // Runs the agent's side until the coroutine returns.
    void run(asio::awaitable<void> loop) {
        bool done = false;
        std::exception_ptr failure;
        // The failure is recorded rather than thrown, so it reaches the caller after the loop
        // ends.
        asio::co_spawn(agent, std::move(loop), [&](std::exception_ptr error) {
            failure = error;
            done = true;
        });
        runAgentUntil(done);
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    void runAgentUntil(const bool& done) {
        while (!done) {
            // Runs one handler at a time on this thread until one of them sets done.
            agent.run_one();
        }
    }

    test::TemporaryFolder folder_;
    test::ScopedEnvironment environment_;
    // Concurrency hint 1: each context is run by a single thread.
    asio::io_context helper{1};
    asio::io_context agent{1};
    std::shared_ptr<UnixSocketConnectionFactory> helperSockets =
        std::make_shared<UnixSocketConnectionFactory>(helper);
    std::shared_ptr<UnixSocketConnectionFactory> agentSockets =
        std::make_shared<UnixSocketConnectionFactory>(agent);
    const IpcServiceName service = *IpcServiceName::make("helper.bench", IpcServiceScope::user);

private:
    // Declared after helper, so it is built once helper exists.
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(helper);
    std::thread server_;
};

asio::awaitable<void> roundTrips(benchmark::State& state, AgentHelperXPCClient& client, Operation operation) {
    // Not timed. It makes the client the session's owner, so updates and releases name a session
    // the server has granted.
    co_await client.acquireSession(acquireRequest); // owns the session
    for (auto _ : state) {
        switch (operation) {
        case Operation::acquire:
            benchmark::DoNotOptimize(co_await client.acquireSession(acquireRequest));
            break;
        case Operation::update:
            benchmark::DoNotOptimize(co_await client.updateControl(updateRequest));
            break;
        case Operation::release:
            benchmark::DoNotOptimize(co_await client.releaseSession(releaseRequest));
            break;
        }
    }
}

void linkRoundTrips(benchmark::State& state, Operation operation) {
    Link link;
    // The listener runs on the helper's context and the client on the agent's, as in two
    // processes.
    AgentHelperXPCServer server{link.helperSockets->makeListener(link.service, agentHelperConnectionOptions),
                                ownRequirement, std::make_shared<InstantHandler>(),
                                std::make_shared<Everyone>(), nullptr};
    server.activate();
    auto client = std::make_shared<AgentHelperXPCClient>(
        link.agent.get_executor(), link.agentSockets,
        AgentHelperXPCClientOptions{.connectionSource =
                                        AgentHelperConnectionSource{link.service, ownRequirement}});
    try {
        // A failed call ends the loop, and its exception becomes a skipped benchmark.
        link.run(roundTrips(state, *client, operation));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    client->invalidate();
    server.invalidate();
    // After invalidation, runs the agent's handlers that are ready before the objects go away.
    link.agent.poll();
}

// The same frames through the local IPC layer alone: an exported object that answers with the reply frame.
// Each reply makes the next call, as a caller inside the io_context does.
void ipcRoundTrips(benchmark::State& state, Operation operation) {
    const auto [request, reply] = frames(operation);
    struct Answer final : IpcPerforming {
        explicit Answer(IpcBytes reply) : reply(std::move(reply)) {}
        // Answers synchronously with the fixed reply frame, whatever bytes arrive.
        void perform(IpcBytes, IpcReplyHandler handler) override { handler(reply, std::nullopt); }
        IpcBytes reply;
    };
    struct Exporting final : IpcListenerDelegate {
        explicit Exporting(std::shared_ptr<IpcPerforming> object) : object(std::move(object)) {}
        // Accepts every connection, exporting the answering object before activating it.
        bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override {
            connection->setExportedObject(object);
            connection->activate();
            return true;
        }
        std::shared_ptr<IpcPerforming> object;
    };
    Link link;
    auto listener = link.helperSockets->makeListener(link.service, agentHelperConnectionOptions);
    listener->setDelegate(std::make_shared<Exporting>(std::make_shared<Answer>(reply)));
    listener->activate();
    auto connection = link.agentSockets->makeConnection(link.service, agentHelperConnectionOptions);
    connection->activate();
    bool done = false;
    // A connection error skips the benchmark and ends the loop.
    auto proxy = connection->remoteProxy([&](const IpcError& error) {
        state.SkipWithError(error.description.c_str());
        done = true;
    });
    // Each reply handler makes the next call, so at most one request is in flight. KeepRunning
    // decides when to stop.
    std::function<void()> next = [&] {
        if (!state.KeepRunning()) {
            done = true;
            return;
        }
        proxy->perform(request, [&](std::optional<IpcBytes> data, std::optional<IpcError>) {
            benchmark::DoNotOptimize(data);
            next();
        });
    };
    // Posted so that the first call also starts from inside the agent's context.
    asio::post(link.agent, next);
    link.runAgentUntil(done);
    connection->invalidate();
    listener->invalidate();
    link.agent.poll();
}

bool transfer(int fd, std::uint8_t* data, std::size_t size, bool writing) {
    // Loops over short reads and writes. Example: 30 of 50 bytes written moves data on by 30 and
    // leaves 20. Zero, meaning the peer closed, or −1 returns false.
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

// The floor: the same bytes over a Unix socket pair, blocking reads and writes, one answering thread.
void bareRoundTrips(benchmark::State& state, Operation operation) {
    auto [request, reply] = frames(operation);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    // Reads exactly one request's worth of bytes, then writes the whole reply. The loop ends when
    // a read returns 0 after the client side is shut down.
    std::thread server([&, fd = pair[1], requestSize = request.size(), answer = reply] {
        IpcBytes incoming(requestSize);
        auto outgoing = answer;
        while (transfer(fd, incoming.data(), incoming.size(), false) &&
               transfer(fd, outgoing.data(), outgoing.size(), true)) {
        }
    });
    IpcBytes answer(reply.size());
    for (auto _ : state) {
        if (!transfer(pair[0], request.data(), request.size(), true) ||
            !transfer(pair[0], answer.data(), answer.size(), false)) {
            state.SkipWithError("socket pair failed");
            break;
        }
        benchmark::DoNotOptimize(answer.data());
    }
    ::shutdown(pair[0], SHUT_RDWR);
    // The shutdown above ends the server thread's read loop; joining before close keeps its
    // descriptor open until the thread has finished.
    server.join();
    ::close(pair[0]);
    ::close(pair[1]);
}

void BM_AcquireLink(benchmark::State& state) {
    linkRoundTrips(state, Operation::acquire);
}
void BM_AcquireIpc(benchmark::State& state) {
    ipcRoundTrips(state, Operation::acquire);
}
void BM_AcquireBare(benchmark::State& state) {
    bareRoundTrips(state, Operation::acquire);
}
void BM_UpdateLink(benchmark::State& state) {
    linkRoundTrips(state, Operation::update);
}
void BM_UpdateIpc(benchmark::State& state) {
    ipcRoundTrips(state, Operation::update);
}
void BM_UpdateBare(benchmark::State& state) {
    bareRoundTrips(state, Operation::update);
}
void BM_ReleaseLink(benchmark::State& state) {
    linkRoundTrips(state, Operation::release);
}
void BM_ReleaseIpc(benchmark::State& state) {
    ipcRoundTrips(state, Operation::release);
}
void BM_ReleaseBare(benchmark::State& state) {
    bareRoundTrips(state, Operation::release);
}

// Real time is used because the answering side works on another thread, whose time the benchmark
// thread's CPU clock would miss.
BENCHMARK(BM_AcquireLink)->UseRealTime();
BENCHMARK(BM_AcquireIpc)->UseRealTime();
BENCHMARK(BM_AcquireBare)->UseRealTime();
BENCHMARK(BM_UpdateLink)->UseRealTime();
BENCHMARK(BM_UpdateIpc)->UseRealTime();
BENCHMARK(BM_UpdateBare)->UseRealTime();
BENCHMARK(BM_ReleaseLink)->UseRealTime();
BENCHMARK(BM_ReleaseIpc)->UseRealTime();
BENCHMARK(BM_ReleaseBare)->UseRealTime();

} // namespace
} // namespace orvella
