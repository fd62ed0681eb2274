// The app's client of the agent: connection handling, the reply gate and the typed calls.
#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppAgentIPC/AgentXPCError.hpp>
#include <AppAgentIPC/XPCReplyGate.hpp>
#include <Platform/Posix/Accounts.hpp>
#include <algorithm>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <system_error>
#include <type_traits>

namespace orvella {

// Owns one connection and its identity; releasing the last reference invalidates the connection.
class XPCConnectionBox {
public:
    // The box shares ownership of the connection, and the UUID is what discardConnection compares
    // against.
    XPCConnectionBox(UUID id, std::shared_ptr<IpcConnection> connection)
        : id_(id), connection_(std::move(connection)) {}
    // perform holds its own reference to the box until the reply arrives, so dropping
    // connectionBox_ does not close a connection that calls still wait on. The connection closes
    // when the last of them lets go.
    ~XPCConnectionBox() { connection_->invalidate(); }
    // Not copyable, so each connection is invalidated once, by the one box that owns it.
    XPCConnectionBox(const XPCConnectionBox&) = delete;
    XPCConnectionBox& operator=(const XPCConnectionBox&) = delete;

    const UUID& id() const { return id_; }
    IpcConnection& connection() const { return *connection_; }

private:
    UUID id_;
    std::shared_ptr<IpcConnection> connection_;
};

namespace {

// Suspends the calling coroutine until the gate handed to `start` is resumed. The completion always
// goes through the coroutine's own executor, whichever thread resumes the gate.
template <class Start, class Token> auto awaitGate(const Start& start, Token&& token) {
    // With use_awaitable, a non-null exception_ptr in the completion is rethrown in the awaiting
    // coroutine. Otherwise the bytes become the result of the co_await.
    return asio::async_initiate<Token, void(std::exception_ptr, IpcBytes)>(
        [&start](auto handler) {
            using Handler = std::decay_t<decltype(handler)>;
            const auto executor = asio::get_associated_executor(handler);
            // The handler is moved into shared storage so that every copy of the gate's callback
            // refers to one handler.
            auto shared = std::make_shared<Handler>(std::move(handler));
            start(
                std::make_shared<XPCReplyGate>([shared, executor](std::exception_ptr error, IpcBytes bytes) {
                    // The gate may be resumed on a transport thread. Posting runs the handler on
                    // the coroutine's executor instead, which is the strand when called from
                    // perform.
                    asio::post(executor, [shared, error, bytes = std::move(bytes)]() mutable {
                        (*shared)(error, std::move(bytes));
                    });
                }));
        },
        token);
}

// A Failure reply rethrows the agent's own failure. Any other kind the caller did not expect
// throws unexpectedResponse.
[[noreturn]] void throwUnexpected(AgentResponse& response) {
    if (auto* failure = std::get_if<AgentResponse::Failure>(&response.value)) {
        throw std::move(failure->failure);
    }
    throw AgentXPCError::unexpectedResponse();
}

} // namespace

// A lookup error is treated as an absent group, so building the default settings never throws from
// here.
std::optional<gid_t> installedAgentGroup() {
    try {
        if (const auto group = posix::groupNamed(ORVELLA_AGENT_GROUP)) {
            return group->groupID;
        }
    } catch (const std::system_error&) {
        // an unreadable group database: as if the group did not exist
    }
    return std::nullopt;
}

IpcServiceName defaultAgentServiceName() {
    // Built on the first call and shared by every later one.
    static const IpcServiceName name =
        IpcServiceName::make(AppAgentServiceConfiguration::machServiceName(), IpcServiceScope::user).value();
    return name;
}

std::shared_ptr<AgentXPCClient> AgentXPCClient::make(asio::any_io_executor executor,
                                                     IpcConnectionFactory& factory, WireCodec codec,
                                                     AgentXPCClientSettings settings) {
    // Passkey can only be made inside the class, so every client is owned by a shared_ptr, which
    // shared_from_this in call and invalidate needs.
    return std::make_shared<AgentXPCClient>(Passkey{}, std::move(executor), factory, codec,
                                            std::move(settings));
}

// All state below is touched only by tasks running on this strand.
AgentXPCClient::AgentXPCClient(Passkey, asio::any_io_executor executor, IpcConnectionFactory& factory,
                               WireCodec codec, AgentXPCClientSettings settings)
    : strand_(asio::make_strand(std::move(executor))), factory_(factory), settings_(std::move(settings)),
      codec_(codec) {}

AgentXPCClient::~AgentXPCClient() = default;

asio::awaitable<DashboardSnapshot> AgentXPCClient::fetchDashboard(std::int64_t historyLimit) {
    // For example, 1000 is sent as 600 and -5 as 0.
    const std::int64_t limit =
        std::clamp<std::int64_t>(historyLimit, 0, XPCWireBudget::maximumHistorySamples);
    AgentRequest request = AgentRequest::dashboard(limit);
    AgentResponse response = co_await call(std::move(request));
    if (auto* dashboard = std::get_if<AgentResponse::Dashboard>(&response.value)) {
        co_return std::move(dashboard->snapshot);
    }
    // Any reply other than a dashboard ends here in a throw, so the coroutine never falls off its
    // end.
    throwUnexpected(response);
}

asio::awaitable<AgentHealth> AgentXPCClient::health() {
    AgentRequest request = AgentRequest::health();
    AgentResponse response = co_await call(std::move(request));
    if (auto* health = std::get_if<AgentResponse::Health>(&response.value)) {
        co_return std::move(health->health);
    }
    throwUnexpected(response);
}

asio::awaitable<void> AgentXPCClient::deleteHistory() {
    AgentRequest request = AgentRequest::deleteHistory();
    AgentResponse response = co_await call(std::move(request));
    // HistoryDeleted carries nothing, so only its kind is checked.
    if (!std::holds_alternative<AgentResponse::HistoryDeleted>(response.value)) {
        throwUnexpected(response);
    }
}

asio::awaitable<CoolingIntentResult>
AgentXPCClient::submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent) {
    // The outcome comes back as a value whatever it is; only a failure reply or a reply of another
    // kind throws.
    AgentRequest request = AgentRequest::submitIntent(intentID, expectedRevision, std::move(intent));
    AgentResponse response = co_await call(std::move(request));
    if (auto* result = std::get_if<AgentResponse::IntentResult>(&response.value)) {
        co_return std::move(result->result);
    }
    throwUnexpected(response);
}

asio::awaitable<void> AgentXPCClient::invalidate() {
    // Keeps the client alive while the strand task runs, even if the caller drops its last
    // reference.
    std::shared_ptr<AgentXPCClient> self = shared_from_this();
    co_await asio::co_spawn(strand_, invalidateOnStrand(std::move(self)), asio::use_awaitable);
}

asio::awaitable<void> AgentXPCClient::invalidateOnStrand(std::shared_ptr<AgentXPCClient> self) {
    // The connection is invalidated directly, not just released. Calls waiting on it hold their
    // own box references and would otherwise keep it open. This way their gates resume with a
    // failure instead.
    if (self->connectionBox_) {
        self->connectionBox_->connection().invalidate();
    }
    self->connectionBox_.reset();
    co_return;
}

asio::awaitable<AgentResponse> AgentXPCClient::call(AgentRequest request) {
    // The random identifier is what perform matches the reply against.
    WireEnvelope<AgentRequest> envelope{
        .version = ProtocolVersion::current, .requestID = UUID::random(), .payload = std::move(request)};
    // The running call keeps the client alive, as a task keeps its actor.
    std::shared_ptr<AgentXPCClient> self = shared_from_this();
    // The caller may run on any executor. The work hops to the strand, and the caller resumes on
    // its own executor afterwards.
    std::optional<AgentResponse> response = co_await asio::co_spawn(
        strand_, performOnStrand(std::move(self), std::move(envelope)), asio::use_awaitable);
    // performOnStrand fills the optional whenever it returns normally; failures arrive as
    // exceptions from the co_await.
    co_return std::move(*response);
}

// A result handed back across executors must be default-constructible, hence the optional.
asio::awaitable<std::optional<AgentResponse>>
AgentXPCClient::performOnStrand(std::shared_ptr<AgentXPCClient> self, WireEnvelope<AgentRequest> envelope) {
    WireEnvelope<AgentResponse> response = co_await self->perform(std::move(envelope));
    co_return std::move(response.payload);
}

asio::awaitable<WireEnvelope<AgentResponse>> AgentXPCClient::perform(WireEnvelope<AgentRequest> envelope) {
    // Nothing is sent, and no connection is made, for a request the codec refuses.
    IpcBytes request = codec_.encodeRequest(envelope);
    // The local reference keeps this connection open for this call even if a discard clears
    // connectionBox_ during the wait.
    std::shared_ptr<XPCConnectionBox> box = activeConnection();
    // The starter refers to this frame's locals, which outlive the suspension; it owns nothing itself.
    const auto start = [this, &box, &request](std::shared_ptr<XPCReplyGate> gate) {
        send(*box, std::move(request), std::move(gate));
    };
    // Suspends until send's reply, error or connection failure resumes the gate. Errors are
    // rethrown here.
    const IpcBytes replyBytes = co_await awaitGate(start, asio::use_awaitable);
    // Releases the connection early. If it was discarded meanwhile, this may be the last
    // reference, which invalidates it.
    box.reset();

    WireEnvelope<AgentResponse> response = codec_.decodeResponse(replyBytes);
    // A reply carrying any identifier other than this request's fresh one is rejected, even if its
    // payload has the expected kind.
    if (response.requestID != envelope.requestID) {
        throw AgentXPCError::unexpectedResponse();
    }
    co_return response;
}

void AgentXPCClient::send(XPCConnectionBox& box, IpcBytes request, std::shared_ptr<XPCReplyGate> gate) {
    // This error handler runs when the connection fails for this proxy. The captured discard task
    // drops the connection by its identifier, so a newer connection is never touched.
    auto proxy = box.connection().remoteProxy([gate, discard = discardTask(box.id())](const IpcError& error) {
        // The discard is queued on the strand first, so a call that follows this failure finds the
        // connection gone and opens a new one.
        discard();
        gate->resume(std::make_exception_ptr(AgentXPCError::remoteFailure(error.description)));
    });
    if (!proxy) {
        // The connection is kept: only transport failures discard it.
        gate->resume(std::make_exception_ptr(AgentXPCError::missingProxy()));
        return;
    }
    // An error from the agent leaves the connection in use.
    proxy->perform(std::move(request), [gate](std::optional<IpcBytes> data, std::optional<IpcError> error) {
        if (error) {
            gate->resume(std::make_exception_ptr(AgentXPCError::remoteFailure(error->description)));
        } else if (data) {
            gate->resume(std::move(*data));
        } else {
            gate->resume(std::make_exception_ptr(AgentXPCError::emptyResponse()));
        }
    });
}

// A live connection is reused, so concurrent calls share one.
std::shared_ptr<XPCConnectionBox> AgentXPCClient::activeConnection() {
    if (connectionBox_) {
        return connectionBox_;
    }
    // With the default settings the transport accepts bodies up to twice the response budget,
    // 8388608 bytes, and leaves the finer limit to the codec.
    auto connection = factory_.makeConnection(
        settings_.service, IpcConnectionOptions{.maximumInboundBodyBytes = settings_.maximumInboundBytes});
    // The check captures copies of the settings it needs, so it holds no reference to the client.
    connection->setPeerRequirement([requirement = settings_.peerRequirement,
                                    checker = settings_.requirementChecker,
                                    agentGroup = settings_.agentGroup](const IpcPeerCredentials& peer) {
        const PeerProcess process{.processIdentifier = peer.processIdentifier,
                                  .effectiveUserIdentifier = peer.userIdentifier,
                                  .pidfd = peer.pidfd,
                                  .effectiveGroupIdentifier = peer.groupIdentifier,
                                  .installedAgentGroup = agentGroup};
        // Any outcome other than admitted refuses the peer.
        return checker->check(requirement, process) == PeerCheckOutcome::admitted ? IpcAdmission::admit
                                                                                  : IpcAdmission::refuse;
    });
    // A fresh identifier per connection lets late notices about an old connection be told apart
    // from the current one.
    auto box = std::make_shared<XPCConnectionBox>(UUID::random(), connection);
    const UUID id = box->id();
    // Both an interruption and an invalidation discard this connection, so the next call opens a
    // new one.
    connection->setInterruptionHandler(discardTask(id));
    connection->setInvalidationHandler(discardTask(id));
    connection->activate();
    // activeConnection runs only on the strand, so no other call sees the connection before it is
    // stored.
    connectionBox_ = box;
    return box;
}

std::function<void()> AgentXPCClient::discardTask(const UUID& id) {
    // A weak reference: the handlers live in the connection, which the client owns through its
    // box, so a strong one would keep the client alive forever.
    return [strand = strand_, weak = weak_from_this(), id] {
        // Transport callbacks arrive on other threads; posting keeps every change to
        // connectionBox_ on the strand.
        asio::post(strand, [weak, id] {
            if (auto self = weak.lock()) {
                self->discardConnection(id);
            }
        });
    };
}

void AgentXPCClient::discardConnection(const UUID& id) {
    // Example: connection A fails after B replaced it. A's late notice carries A's identifier,
    // which does not match, and B stays.
    if (connectionBox_ && connectionBox_->id() == id) {
        connectionBox_.reset();
    }
}

} // namespace orvella
