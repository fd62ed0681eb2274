// The agent's end of the app-agent link: the object exported on every admitted connection of the app. Each
// request is decoded on its connection, answered by the runtime in a task of its own and replied to
// exactly once, under its own request identifier; replies may leave in another order than the requests
// came. Outcomes the app must see (a rejected intent, a failed deletion, nothing to show yet) are
// responses; only a request that does not decode and a response that does not encode are error replies.
#pragma once

#include <AgentRuntime/AgentRuntime.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/IPC/IpcError.hpp>
#include <Platform/IPC/IpcPerforming.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <exception>
#include <memory>
#include <string_view>

namespace orvella {

class AgentXPCService final : public IpcPerforming, public std::enable_shared_from_this<AgentXPCService> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // The domain of an error reply for a request or response the codec refuses; its code is the case's.
    static constexpr std::string_view codecErrorDomain = "AppAgentIPC.WireCodecError";

    // Requests are answered in tasks on the executor. Throws std::invalid_argument for a missing runtime
    // or logger.
    static std::shared_ptr<AgentXPCService> make(asio::any_io_executor executor,
                                                 std::shared_ptr<AgentRuntime> runtime, WireCodec codec,
                                                 std::shared_ptr<EventLogging> logger);
    AgentXPCService(Passkey, asio::any_io_executor executor, std::shared_ptr<AgentRuntime> runtime,
                    WireCodec codec, std::shared_ptr<EventLogging> logger);

    // Returns at once: the reply follows from the request's task, or at once for bytes that do not decode.
    void perform(IpcBytes request, IpcReplyHandler reply) override;

    // The error reply of a codec or encoder failure: the codec's domain and case, or the encoder's.
    static IpcError errorReply(const std::exception& error);

private:
    static asio::awaitable<void> answer(std::shared_ptr<AgentXPCService> self,
                                        WireEnvelope<AgentRequest> request, IpcReplyHandler reply);
    asio::awaitable<AgentResponse> handle(AgentRequest request);

    const asio::any_io_executor executor_;
    const std::shared_ptr<AgentRuntime> runtime_;
    const WireCodec codec_;
    const std::shared_ptr<EventLogging> logger_;
};

} // namespace orvella
