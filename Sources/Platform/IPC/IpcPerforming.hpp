// The one operation both ends of a link speak: bytes in, one reply of bytes or an error out.
#pragma once

#include <Platform/IPC/IpcError.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <functional>
#include <optional>

namespace orvella {

// A reply carries bytes, an error from the peer's service, or (from fakes only) both or neither.
using IpcReplyHandler = std::function<void(std::optional<IpcBytes> data, std::optional<IpcError> error)>;
// Called instead of the reply when a call cannot be delivered or its connection fails first.
using IpcErrorHandler = std::function<void(const IpcError& error)>;

class IpcPerforming {
public:
    virtual ~IpcPerforming() = default;

    // Exported objects: the reply may be called later and from any thread; only its first call counts,
    // and a reply dropped unanswered is sent as IpcErrorCode::noReply. Remote proxies: exactly one of the
    // reply and the proxy's error handler runs, on the connection's executor; when the caller's thread can
    // run that executor at once, a failure may be reported before perform returns.
    virtual void perform(IpcBytes request, IpcReplyHandler reply) = 0;
};

} // namespace orvella
