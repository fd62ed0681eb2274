// Decoding, answering and replying to the app's requests.
#include <AgentRuntime/AgentRuntimeInternals.hpp>
#include <AgentRuntime/AgentXPCService.hpp>
#include <AppAgentIPC/WireCodecError.hpp>
#include <Platform/Coding/EncodingError.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

// g++ 12 takes Asio's coroutine-frame allocator and its sized delete for a mismatched pair once both are
// inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace orvella {
namespace {

// The domain of an encoder failure's error reply. Its code is always 0, because only codec errors
// carry a case of their own.
constexpr std::string_view encoderErrorDomain = "PlatformCoding.EncodingError";

} // namespace

// The constructor needs the private Passkey, so every instance lives in a shared_ptr and
// shared_from_this in perform is valid. Runtime and logger are checked here because handle and
// perform dereference them without checks.
std::shared_ptr<AgentXPCService> AgentXPCService::make(asio::any_io_executor executor,
                                                       std::shared_ptr<AgentRuntime> runtime, WireCodec codec,
                                                       std::shared_ptr<EventLogging> logger) {
    if (!runtime || !logger) {
        throw std::invalid_argument("the agent's service needs its runtime and its log");
    }
    return std::make_shared<AgentXPCService>(Passkey{}, std::move(executor), std::move(runtime), codec,
                                             std::move(logger));
}

AgentXPCService::AgentXPCService(Passkey, asio::any_io_executor executor,
                                 std::shared_ptr<AgentRuntime> runtime, WireCodec codec,
                                 std::shared_ptr<EventLogging> logger)
    : executor_(std::move(executor)), runtime_(std::move(runtime)), codec_(codec),
      logger_(std::move(logger)) {}

// Checks run in order: a codec error keeps its own code, an encoding error gets the encoder domain
// and code 0, and anything else is named by its type. For example, a std::out_of_range gives its
// qualified type name as the domain, with code 0.
IpcError AgentXPCService::errorReply(const std::exception& error) {
    if (const auto* codecError = dynamic_cast<const WireCodecError*>(&error)) {
        return IpcError{std::string(codecErrorDomain), codecError->code(), codecError->what()};
    }
    if (dynamic_cast<const EncodingError*>(&error) != nullptr) {
        return IpcError{std::string(encoderErrorDomain), 0, error.what()};
    }
    return IpcError{qualifiedTypeName(typeid(error)), 0, error.what()};
}

// Decoding runs synchronously on the caller's thread. Only answering is moved to a task.
void AgentXPCService::perform(IpcBytes request, IpcReplyHandler reply) {
    std::optional<WireEnvelope<AgentRequest>> envelope;
    try {
        envelope = codec_.decodeRequest(request);
    } catch (const std::exception& error) {
        // No request identifier could be read, so no envelope can answer it.
        logger_->record(ThermalLogLevel::warning, "agent.xpc_request_decode_failed",
                        {{"error_type", qualifiedTypeName(typeid(error))}});
        // The reply carries no bytes, only the error. Every path through perform and answer calls
        // reply exactly once.
        reply(std::nullopt, errorReply(error));
        return;
    }
    // The task holds a shared_ptr to the service, so the service outlives the connection that
    // asked until the reply is sent. Because the task is detached, perform returns before the
    // answer exists.
    asio::co_spawn(executor_, answer(shared_from_this(), std::move(*envelope), std::move(reply)),
                   asio::detached);
}

// answer is static and takes self by value, so the coroutine frame itself owns the service. The
// reply repeats the request's identifier, which lets the app match replies that arrive out of
// order; the version is always the current one.
asio::awaitable<void> AgentXPCService::answer(std::shared_ptr<AgentXPCService> self,
                                              WireEnvelope<AgentRequest> request, IpcReplyHandler reply) {
    AgentResponse response = co_await self->handle(std::move(request.payload));
    const WireEnvelope<AgentResponse> envelope{
        .version = ProtocolVersion::current, .requestID = request.requestID, .payload = std::move(response)};
    IpcBytes bytes;
    try {
        // An encode failure turns an answered request into an error reply. It is logged at error
        // level, while a decode failure is only a warning.
        bytes = self->codec_.encodeResponse(envelope);
    } catch (const std::exception& error) {
        self->logger_->record(ThermalLogLevel::error, "agent.xpc_response_encode_failed",
                              {{"error_type", qualifiedTypeName(typeid(error))}});
        reply(std::nullopt, errorReply(error));
        co_return;
    }
    reply(std::move(bytes), std::nullopt);
}

asio::awaitable<AgentResponse> AgentXPCService::handle(AgentRequest request) {
    if (const auto* dashboard = std::get_if<AgentRequest::Dashboard>(&request.value)) {
        // The limit as received: the runtime clamps it.
        std::optional<DashboardSnapshot> snapshot = co_await runtime_->dashboard(dashboard->historyLimit);
        // A missing snapshot is a failure response the app can show, not an error reply.
        if (!snapshot) {
            co_return AgentResponse::failure(
                AgentFailure(AgentFailure::Code::unavailable, "No dashboard sample is available"));
        }
        co_return AgentResponse::dashboard(std::move(*snapshot));
    }
    if (auto* submit = std::get_if<AgentRequest::SubmitIntent>(&request.value)) {
        std::optional<CoolingIntentResult> result = co_await runtime_->submitCoolingIntent(
            submit->intentID, submit->expectedRevision, std::move(submit->intent));
        // No result yet is reported as unavailable. A rejected intent still arrives as a result.
        if (!result) {
            co_return AgentResponse::failure(
                AgentFailure(AgentFailure::Code::unavailable, "Cooling state is not available yet"));
        }
        co_return AgentResponse::intentResult(std::move(*result));
    }
    if (std::holds_alternative<AgentRequest::Health>(request.value)) {
        AgentHealth health = co_await runtime_->health();
        co_return AgentResponse::health(std::move(health));
    }
    // Adding a fifth request kind stops the build here, because the code below treats every
    // remaining request as a deletion.
    static_assert(std::variant_size_v<AgentRequest::Value> == 4, "every request kind is answered");
    // What is left is the deletion of the history.
    std::optional<std::string> failed;
    try {
        co_await runtime_->deleteHistory();
    } catch (const std::exception& error) {
        logger_->record(ThermalLogLevel::error, "agent.history_delete_failed",
                        {{"error_type", qualifiedTypeName(typeid(error))}});
        // The failure is only recorded inside the handler. The response is built after the try
        // block.
        failed = "Could not delete local history";
        // The one failure the user can mend: the app shows the text, so it names the file left behind.
        if (const auto* unopened = dynamic_cast<const HistoryFileNotOpenedError*>(&error)) {
            *failed +=
                ": the history file could not be opened, so it was not deleted: " + unopened->path().string();
        }
    }
    if (failed) {
        co_return AgentResponse::failure(AgentFailure(AgentFailure::Code::internalFailure, *failed));
    }
    co_return AgentResponse::historyDeleted();
}

} // namespace orvella
