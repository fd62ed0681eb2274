// Faults the IPC layer survives without a caller to tell: reported to an optional sink, since the layer
// itself does not log.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvella {

enum class IpcFaultKind {
    acceptFailed,               // accepting a waiting connection failed; the listener goes on
    admissionFailed,            // a connection accepted could not be set up and was closed
    peerCredentialsUnavailable, // the kernel did not tell who the peer is; the connection was closed
    peerCheckThrew,             // a peer requirement threw instead of deciding; the peer was refused
    delegateThrew,              // the listener's delegate threw; the connection was invalidated
    serviceThrew,               // an exported object threw instead of answering; the caller got noReply
    handlerThrew,               // a reply handler threw (or reading failed otherwise); the connection ended
    peerNotReading,             // the bytes queued to the peer passed their cap; the connection ended
    messageDeadlineExceeded,    // a message was started and not finished in time; the connection ended
    foreignSender,              // bytes came from a process other than the admitted one; the connection ended
    admissionDeadlineExceeded,  // a peer's checks did not finish in time; the peer was refused
    connectionLimitReached,     // the listener had its most connections open; the peer was closed unread
    userConnectionLimitReached, // the peer's user had its most connections open; the peer was closed unread
    abandonedCheckLimitReached, // the peer's user has its most checks stuck past their deadline; refused
    idleDeadlineExceeded,       // nothing happened on a connection for its idle deadline; it ended
    peerRefused,                // a peer check or the delegate refused the peer; it was closed unread
};

inline constexpr EnumCaseTable<IpcFaultKind, std::string_view, 16> ipcFaultKindCases{{
    {IpcFaultKind::acceptFailed, "accept_failed"},
    {IpcFaultKind::admissionFailed, "admission_failed"},
    {IpcFaultKind::peerCredentialsUnavailable, "peer_credentials_unavailable"},
    {IpcFaultKind::peerCheckThrew, "peer_check_threw"},
    {IpcFaultKind::delegateThrew, "delegate_threw"},
    {IpcFaultKind::serviceThrew, "service_threw"},
    {IpcFaultKind::handlerThrew, "handler_threw"},
    {IpcFaultKind::peerNotReading, "peer_not_reading"},
    {IpcFaultKind::messageDeadlineExceeded, "message_deadline_exceeded"},
    {IpcFaultKind::foreignSender, "foreign_sender"},
    {IpcFaultKind::admissionDeadlineExceeded, "admission_deadline_exceeded"},
    {IpcFaultKind::connectionLimitReached, "connection_limit_reached"},
    {IpcFaultKind::userConnectionLimitReached, "user_connection_limit_reached"},
    {IpcFaultKind::abandonedCheckLimitReached, "abandoned_check_limit_reached"},
    {IpcFaultKind::idleDeadlineExceeded, "idle_deadline_exceeded"},
    {IpcFaultKind::peerRefused, "peer_refused"},
}};
static_assert(listsEveryCaseOnce(ipcFaultKindCases));

// The kind's name for logs ("service_threw", ...).
std::string_view rawValue(IpcFaultKind kind);

struct IpcFault {
    IpcFaultKind kind;
    // The failed call's error, when there is one.
    std::error_code error;
    // What the exception said, or a short account of the failure.
    std::string description;
    // For a refused peer, the refusal's cause as a fixed code ("mount_not_found", "refused" when the check
    // named none); the description is then a fixed text saying why, with the peer's pid and uid, and holds
    // nothing the peer chose, so a log may keep it. Past the first few peers of a user refused in a window
    // for one cause, or by one of the limits and failures above, a listener reports the rest as their count
    // when the window closes: one fault of that kind saying how many, of which uid, with a fixed text and a
    // cause: the refusal's own, the kind's name for the others, "various" for users and causes past those it
    // counts apart.
    std::string_view cause = {};
};

// Runs on whichever thread runs the io_context, on the strand of the listener or connection that met
// the fault; it must be thread-safe and quick. Whatever it throws is dropped. A listener tells it what it
// still counted of refused peers on the thread that invalidates or releases it, and tells of refusals under a
// lock its invalidate() takes, so that nothing is told once invalidate() has returned. From inside such a
// report the sink may invalidate or release that listener: it is then told at once, from inside that call,
// what the listener still counted, and after that nothing, not even the rest of the report it was in. It
// must not wait for another thread that invalidates or releases that listener.
using IpcFaultSink = std::function<void(const IpcFault&)>;

} // namespace orvella
