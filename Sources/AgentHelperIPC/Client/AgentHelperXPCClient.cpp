// The agent's client of the helper: exchanges, the reply gate's time-out, connections and error mapping.
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <asio/async_result.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <exception>
#include <limits>
#include <utility>

namespace orvella {

// Shared by the client and by each request that took it from activeConnection; whichever holder
// lets go last invalidates the connection, unless invalidate() already marked it.
struct AgentHelperXPCClient::ConnectionBox {
    ConnectionBox(UUID id, std::shared_ptr<IpcConnection> connection)
        : id(id), connection(std::move(connection)) {}
    ConnectionBox(const ConnectionBox&) = delete;
    ConnectionBox& operator=(const ConnectionBox&) = delete;
    // The last request still using a dropped connection ends it.
    ~ConnectionBox() {
        if (!invalidated) {
            connection->invalidate();
        }
    }
    // The flag stops the destructor from invalidating the connection a second time once this box
    // has been ended on purpose.
    void invalidate() {
        invalidated = true;
        connection->invalidate();
    }

    // Lets late events name the connection they belong to, so that they never drop a newer one.
    const UUID id;
    const std::shared_ptr<IpcConnection> connection;
    bool invalidated = false;
};

AgentHelperConnectionSource AgentHelperConnectionSource::machService() {
    return {agentHelperServiceName(), AgentHelperSecurityConfiguration::helperSigningRequirement()};
}

// A zero time-out becomes 1 ns. Without a given scheduler, the time-outs run on a new strand of
// the executor. Without a given source, the installed helper's mach service is used.
AgentHelperXPCClient::AgentHelperXPCClient(asio::any_io_executor executor,
                                           std::shared_ptr<IpcConnectionFactory> factory,
                                           AgentHelperXPCClientOptions options, AgentHelperWireCodec codec)
    : factory_(std::move(factory)),
      connectionSource_(options.connectionSource ? std::move(*options.connectionSource)
                                                 : AgentHelperConnectionSource::machService()),
      timeoutNanoseconds_(options.timeoutNanoseconds == 0 ? 1 : options.timeoutNanoseconds),
      timeoutScheduler_(options.timeoutScheduler
                            ? std::move(options.timeoutScheduler)
                            : std::make_shared<AsioTimeoutScheduler>(asio::make_strand(std::move(executor)))),
      codec_(std::move(codec)) {}

AgentHelperXPCClient::~AgentHelperXPCClient() = default;

HelperControlClientError AgentHelperXPCClient::mapRemoteError(const IpcError& error) {
    // Errors of the layer below (no socket, a refused or failed connection, a peer that failed the code
    // requirement) are all a connection to make again.
    if (error.domain != AgentHelperTransportErrorCode::errorDomain) {
        return HelperControlClientError::connectionInvalidated;
    }
    // A raw code that the transport domain does not know is treated like a failure of the layer
    // below: the connection is to be made again.
    const auto code = AgentHelperTransportErrorCode::fromRawValue(error.code);
    if (!code) {
        return HelperControlClientError::connectionInvalidated;
    }
    switch (code->errorCase()) {
    case AgentHelperTransportErrorCode::requestTooLarge:
        return HelperControlClientError::requestTooLarge;
    case AgentHelperTransportErrorCode::unsupportedProtocol:
        return HelperControlClientError::protocolMismatch;
    case AgentHelperTransportErrorCode::authenticationRejected:
        return HelperControlClientError::authenticationFailed;
    case AgentHelperTransportErrorCode::sessionOwnershipMismatch:
        return HelperControlClientError::sessionOwnershipMismatch;
    case AgentHelperTransportErrorCode::requestTimedOut:
        return HelperControlClientError::requestTimedOut;
    // Each of these says that the reply could not be used as a response to this request, so the
    // caller sees one malformedResponse for all of them.
    case AgentHelperTransportErrorCode::responseTooLarge:
    case AgentHelperTransportErrorCode::malformedPayload:
    case AgentHelperTransportErrorCode::unexpectedMessage:
    case AgentHelperTransportErrorCode::missingProxy:
    case AgentHelperTransportErrorCode::emptyResponse:
    case AgentHelperTransportErrorCode::mismatchedRequestID:
        return HelperControlClientError::malformedResponse;
    }
    // Reached only by a case value outside those listed in the switch.
    return HelperControlClientError::connectionInvalidated;
}

// Only too large and unsupported protocol keep their meaning when this side fails on its own
// frame; any other encoding or decoding failure is reported as malformedResponse.
HelperControlClientError AgentHelperXPCClient::mapLocalError(const AgentHelperTransportErrorCode& code) {
    switch (code.errorCase()) {
    case AgentHelperTransportErrorCode::requestTooLarge:
        return HelperControlClientError::requestTooLarge;
    case AgentHelperTransportErrorCode::unsupportedProtocol:
        return HelperControlClientError::protocolMismatch;
    default:
        return HelperControlClientError::malformedResponse;
    }
}

// The old box is taken out under the lock and ended explicitly, so its connection ends now even
// while requests still hold it; activeConnection then opens the new one at once rather than on the
// next request.
asio::awaitable<void> AgentHelperXPCClient::reconnect() {
    auto self = shared_from_this();
    if (auto box = takeConnection()) {
        box->invalidate();
    }
    activeConnection();
    co_return;
}

// Unlike reconnect, opens nothing: the next activeConnection call makes the connection.
void AgentHelperXPCClient::invalidate() {
    if (auto box = takeConnection()) {
        box->invalidate();
    }
}

// Each public call is perform with the response member it accepts: here the reply must be the
// Health case, and its snapshot is returned.
asio::awaitable<AgentHelperHealthSnapshot> AgentHelperXPCClient::health() {
    return perform<&AgentHelperWireResponse::Health::snapshot>(AgentHelperWireRequest::health());
}

asio::awaitable<SessionAcquisitionResult>
AgentHelperXPCClient::acquireSession(AcquireSessionRequest request) {
    return perform<&AgentHelperWireResponse::Acquisition::result>(AgentHelperWireRequest::acquire(request));
}

asio::awaitable<UpdateControlResult> AgentHelperXPCClient::updateControl(ControlUpdateRequest request) {
    return perform<&AgentHelperWireResponse::Update::result>(AgentHelperWireRequest::update(request));
}

asio::awaitable<RestoreSystemControlResult>
AgentHelperXPCClient::restoreSystemControl(RestoreSystemControlRequest request) {
    return perform<&AgentHelperWireResponse::Restoration::result>(AgentHelperWireRequest::restore(request));
}

asio::awaitable<ReleaseSessionResult> AgentHelperXPCClient::releaseSession(ReleaseSessionRequest request) {
    return perform<&AgentHelperWireResponse::Release::result>(AgentHelperWireRequest::release(request));
}

template <auto accepted>
asio::awaitable<typename AgentHelperXPCClient::MemberOf<accepted>::Value>
AgentHelperXPCClient::perform(AgentHelperWireRequest request) {
    using Accepted = typename MemberOf<accepted>::Case;
    // The caller's frame keeps the client alive until the exchange is over.
    auto self = shared_from_this();
    // A fresh ID per exchange; the decoded reply must carry the same one, or the exchange fails as
    // mismatchedResponse.
    const auto requestID = requestIDs_.next();
    IpcBytes frame;
    try {
        frame = codec_.encodeRequest(request, requestID, AgentHelperProtocolVersion::current);
    } catch (const AgentHelperTransportErrorCode& code) {
        throw mapLocalError(code);
    }
    // The ID is copied before the box moves into send, because the grant bookkeeping and the
    // ownership check below still need it afterwards.
    auto box = activeConnection();
    const UUID connectionID = box->id;
    IpcBytes reply;
    try {
        reply = co_await send(std::move(frame), std::move(box));
    } catch (const HelperControlClientError& error) {
        // Example: session S was acquired over connection A, A was dropped, and this update over B
        // names S; the helper refuses it, and the caller sees connectionInterrupted instead of
        // sessionOwnershipMismatch.
        if (error.errorCase() == HelperControlClientError::sessionOwnershipMismatch &&
            acquiredOverAnotherConnection(request, connectionID)) {
            throw HelperControlClientError{HelperControlClientError::connectionInterrupted};
        }
        throw;
    }
    DecodedAgentHelperResponse decoded;
    try {
        decoded = codec_.decodeResponse(reply);
    } catch (const AgentHelperTransportErrorCode& code) {
        throw mapLocalError(code);
    } catch (const std::exception&) {
        throw HelperControlClientError{HelperControlClientError::malformedResponse};
    }
    if (decoded.requestID != requestID) {
        throw HelperControlClientError{HelperControlClientError::mismatchedResponse};
    }
    // Runs before the kind check, but it only acts on Acquisition payloads, so a mismatched
    // response records nothing.
    noteGrant(decoded.payload, connectionID);
    // A response of another kind than the request is a broken exchange.
    auto* response = std::get_if<Accepted>(&decoded.payload.value);
    if (!response) {
        throw HelperControlClientError{HelperControlClientError::mismatchedResponse};
    }
    // Moves the accepted member out of the response, for example the Acquisition case's result.
    co_return std::move(response->*accepted);
}

// Only Acquired and Duplicate carry a grant. Either one rebinds the recorded session to this
// connection. A rejected acquisition leaves the earlier record as it was.
void AgentHelperXPCClient::noteGrant(const AgentHelperWireResponse& response, const UUID& connectionID) {
    const auto* acquisition = std::get_if<AgentHelperWireResponse::Acquisition>(&response.value);
    if (!acquisition) {
        return;
    }
    const SessionGrant* grant = nullptr;
    if (const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&acquisition->result.value)) {
        grant = &acquired->grant;
    } else if (const auto* duplicate =
                   std::get_if<SessionAcquisitionResult::Duplicate>(&acquisition->result.value)) {
        grant = &duplicate->grant;
    }
    if (grant) {
        std::lock_guard lock{mutex_};
        grantedSession_ = GrantedSession{grant->sessionID, connectionID};
    }
}

// Health and acquire name no session, so they always yield false. Otherwise true only when the
// named session is the recorded grant and that grant came over another connection.
bool AgentHelperXPCClient::acquiredOverAnotherConnection(const AgentHelperWireRequest& request,
                                                         const UUID& connectionID) {
    std::optional<SessionID> named;
    if (const auto* update = std::get_if<AgentHelperWireRequest::Update>(&request.value)) {
        named = update->request.sessionID;
    } else if (const auto* restore = std::get_if<AgentHelperWireRequest::Restore>(&request.value)) {
        named = restore->request.sessionID;
    } else if (const auto* release = std::get_if<AgentHelperWireRequest::Release>(&request.value)) {
        named = release->request.sessionID;
    }
    std::lock_guard lock{mutex_};
    return named && grantedSession_ && grantedSession_->sessionID == *named &&
           grantedSession_->connectionID != connectionID;
}

asio::awaitable<IpcBytes> AgentHelperXPCClient::send(IpcBytes frame, std::shared_ptr<ConnectionBox> box) {
    // Not a coroutine of its own: the initiation owns the frame and the connection until it runs.
    auto initiation = [this](auto handler, IpcBytes frame, std::shared_ptr<ConnectionBox> box) {
        // The ID is copied so that the handlers below can name the connection without keeping the
        // box alive.
        const UUID connectionID = box->id;
        // The awaiting coroutine resumes on its own executor, never on the thread that happened to
        // complete the request: at once when this thread may run that executor (a reply read on the
        // caller's io_context, while nothing else runs on the caller's strand), else queued to it. A
        // request that fails before this initiation has returned is always queued, so that its caller is
        // never resumed inside its own suspension.
        using Handler = decltype(handler);
        // Shared by the gate's callback and this initiation: it holds the awaiting handler, and a
        // flag that says whether the initiation has returned.
        struct Waiting {
            explicit Waiting(Handler&& resumed) : handler(std::move(resumed)) {}
            Handler handler;
            std::atomic<bool> initiated{false};
        };
        auto waiting = std::make_shared<Waiting>(std::move(handler));
        // Converts an outcome into the handler's signature: an error becomes an exception_ptr with
        // empty bytes, and a reply becomes a null exception with the bytes.
        auto gate = std::make_shared<AgentHelperReplyGate>([waiting](AgentHelperReplyOutcome outcome) {
            auto executor = asio::get_associated_executor(waiting->handler);
            auto resume = [waiting, outcome = std::move(outcome)]() mutable {
                if (auto* error = std::get_if<HelperControlClientError>(&outcome)) {
                    waiting->handler(std::make_exception_ptr(*error), IpcBytes{});
                } else {
                    waiting->handler(nullptr, std::move(std::get<IpcBytes>(outcome)));
                }
            };
            // The acquire load pairs with the release store at the end of the initiation. If it
            // sees true, the initiation has returned and dispatch may run the handler inline.
            if (waiting->initiated.load(std::memory_order_acquire)) {
                asio::dispatch(executor, std::move(resume));
            } else {
                asio::post(executor, std::move(resume));
            }
        });
        // Scheduled before the proxy is asked for, so a request whose proxy never answers still
        // ends with requestTimedOut.
        scheduleTimeout(gate, connectionID);
        const std::weak_ptr<AgentHelperXPCClient> weak = weak_from_this();
        // A failed connection is dropped before its caller hears of the failure (which may resume it at
        // once), so that a request the caller then makes opens a new one.
        auto proxy = box->connection->remoteProxy([gate, weak, connectionID](const IpcError& error) {
            gate->resume(mapRemoteError(error), [&weak, &connectionID] {
                if (auto self = weak.lock()) {
                    self->discardConnection(connectionID);
                }
            });
        });
        // Returning here leaves initiated false, so this failure is posted to the caller's
        // executor rather than dispatched.
        if (!proxy) {
            gate->resume(HelperControlClientError{HelperControlClientError::serviceUnavailable});
            return;
        }
        // A reply never drops the connection.
        proxy->perform(std::move(frame), [gate](std::optional<IpcBytes> data, std::optional<IpcError> error) {
            // An error takes precedence over data; a completion with neither is treated as a
            // malformed response.
            if (error) {
                gate->resume(mapRemoteError(*error));
            } else if (data) {
                gate->resume(std::move(*data));
            } else {
                gate->resume(HelperControlClientError{HelperControlClientError::malformedResponse});
            }
        });
        // Stored only after perform has returned, so a completion that ran synchronously inside
        // perform saw false and was posted.
        waiting->initiated.store(true, std::memory_order_release);
    };
    // With use_awaitable, a non-null exception_ptr is rethrown in the awaiting coroutine, and the
    // bytes become the value of co_await.
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, IpcBytes)>(
        initiation, asio::use_awaitable, std::move(frame), std::move(box));
}

void AgentHelperXPCClient::scheduleTimeout(const std::shared_ptr<AgentHelperReplyGate>& gate,
                                           const UUID& connectionID) {
    // INT64_MAX as unsigned. For example, a time-out of UINT64_MAX is clamped to INT64_MAX ns, so
    // the signed cast never turns it negative.
    constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::chrono::nanoseconds delay{static_cast<std::int64_t>(std::min(timeoutNanoseconds_, longest))};
    const std::weak_ptr<AgentHelperXPCClient> weak = weak_from_this();
    // The timer holds the gate strongly and the client weakly. When it fires, it fails the request
    // as requestTimedOut and drops only the connection that carried it.
    gate->installTimeout(timeoutScheduler_->schedule(delay, [gate, weak, connectionID] {
        gate->resume(HelperControlClientError{HelperControlClientError::requestTimedOut},
                     [&weak, &connectionID] {
                         if (auto self = weak.lock()) {
                             self->discardConnection(connectionID);
                         }
                     });
    }));
}

std::shared_ptr<AgentHelperXPCClient::ConnectionBox> AgentHelperXPCClient::activeConnection() {
    std::lock_guard lock{mutex_};
    if (connectionBox_) {
        return connectionBox_;
    }
    // Made under the lock, so that requests that start together share it; nothing here calls back.
    auto connection = factory_->makeConnection(connectionSource_.service, agentHelperConnectionOptions);
    // The peer check gets the signing requirement and whether the service is privileged.
    connection->setPeerRequirement(
        agentHelperPeerCheck(connectionSource_.signingRequirement,
                             connectionSource_.service.scope() == IpcServiceScope::privileged));
    auto box = std::make_shared<ConnectionBox>(UUID::random(), connection);
    const std::weak_ptr<AgentHelperXPCClient> weak = weak_from_this();
    // One handler serves both interruption and invalidation. It holds the client weakly and names
    // the box by ID, so a late event from an old connection leaves a newer one in place.
    const auto dropped = [weak, id = box->id] {
        if (auto self = weak.lock()) {
            self->discardConnection(id);
        }
    };
    connection->setInterruptionHandler(dropped);
    connection->setInvalidationHandler(dropped);
    // Activated only after both handlers are set, so no event of the connection can come before a
    // handler exists to hear it.
    connection->activate();
    connectionBox_ = box;
    return box;
}

// Empties the slot under the lock and returns what was there, or null when there was no
// connection.
std::shared_ptr<AgentHelperXPCClient::ConnectionBox> AgentHelperXPCClient::takeConnection() {
    std::lock_guard lock{mutex_};
    return std::exchange(connectionBox_, nullptr);
}

// Does nothing when the current box has another ID, or when there is no box.
void AgentHelperXPCClient::discardConnection(const UUID& id) {
    std::shared_ptr<ConnectionBox> dropped;
    {
        std::lock_guard lock{mutex_};
        if (connectionBox_ && connectionBox_->id == id) {
            dropped = std::exchange(connectionBox_, nullptr);
        }
    }
    // A box whose last holder this was invalidates its connection here, outside the lock.
}

} // namespace orvella
