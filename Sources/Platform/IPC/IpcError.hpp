// Errors carried by the local IPC layer: the error body of a message, and the layer's own failures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvella {

// An error as it travels between processes: a domain, a signed code within it and a description.
struct IpcError {
    std::string domain;
    std::int64_t code = 0;
    std::string description;

    bool operator==(const IpcError&) const = default;
};

// The domain of every failure raised by the layer itself (never by a peer's service).
inline constexpr std::string_view ipcErrorDomain = "orvella.ipc";

enum class IpcErrorCode : std::int64_t {
    connectionInvalid = 1,     // invalidated locally, refused, or broken by a protocol fault
    connectionInterrupted = 2, // the peer went away
    peerRefused = 3,           // the peer failed this side's requirement
    serviceUnavailable = 4,    // nothing listens on the service's socket, or its folder is not trusted
    messageTooLarge = 5,       // a message above the connection's inbound cap, or above the format's limit
    malformedMessage = 6,      // a message that does not follow the format
    noReply = 7,               // the service dropped the reply without answering
    unexpectedMessage = 8,     // a call on a connection that exports nothing
};

struct IpcErrorCodeCase {
    IpcErrorCode code;
    std::int64_t rawValue;
    std::string_view description;
};

inline constexpr std::array<IpcErrorCodeCase, 8> ipcErrorCodeCases{{
    {IpcErrorCode::connectionInvalid, 1, "The connection was invalidated"},
    {IpcErrorCode::connectionInterrupted, 2, "The connection was interrupted"},
    {IpcErrorCode::peerRefused, 3, "The peer does not meet the connection's requirement"},
    {IpcErrorCode::serviceUnavailable, 4, "The service is not available"},
    {IpcErrorCode::messageTooLarge, 5, "The message is too large"},
    {IpcErrorCode::malformedMessage, 6, "The message is malformed"},
    {IpcErrorCode::noReply, 7, "The service did not reply"},
    {IpcErrorCode::unexpectedMessage, 8, "The connection accepts no calls"},
}};

// The layer's error of the given code, in ipcErrorDomain.
IpcError makeIpcError(IpcErrorCode code);

// True when the error is the layer's own error of the given code.
bool isIpcError(const IpcError& error, IpcErrorCode code);

} // namespace orvella
