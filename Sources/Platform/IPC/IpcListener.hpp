// A service's listening end: admits connections and hands them to its delegate.
#pragma once

#include <Platform/IPC/IpcConnection.hpp>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace orvella {

class IpcListenerDelegate {
public:
    virtual ~IpcListenerDelegate() = default;

    // Runs for each connection that passed the listener's peer requirement, before any byte is read. To
    // admit it, configure it, activate it and return true; false closes it without a reply.
    virtual bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) = 0;
};

class IpcListener {
public:
    virtual ~IpcListener() = default;

    // Runs on every incoming connection that passed the pre-check, with the peer's credentials; a refusal
    // closes it unread. It runs on a thread of its own, concurrently with the checks of other peers, and a
    // peer whose check does not finish within the admission deadline is refused at once: its socket, slot
    // and pidfd are given back then, and a check still running is left to end on its own thread, which no
    // longer counts as one of the listener's (a user with maximumAbandonedChecksPerUser of them is refused
    // at once until one returns). Such a check must therefore hold what it uses, and its result is dropped;
    // the pidfd number it was given may by then name another descriptor.
    virtual void setPeerRequirement(IpcPeerCheck check) = 0;
    // A cheap check that runs first, before the requirement and in the accepting loop itself (for example:
    // the peer's uid is the console user's): peers it refuses never wait for, nor hold up, an identity check,
    // nor take a connection slot. It must answer at once, from the credentials and small local records.
    virtual void setPeerPreCheck(IpcPeerCheck check) = 0;
    // Optional: the requirement for a peer that runs the service's installed program, deciding without asking
    // any filesystem a user serves, and refusing every other peer. A peer whose user has
    // maximumAbandonedChecksPerUser checks stuck is judged by it in place of the requirement rather than
    // refused at once, so that checks stuck on a user's own files do not lock that user's installed program
    // out; such checks that get stuck too are counted, and at most one more than the limit is let through.
    virtual void setPeerPinnedCheck(IpcPeerCheck check) = 0;
    // Optional: the user whose refused peers are reported apart from other users' (the console user, say),
    // none while there is nobody, so that no flood of others' refusals leaves theirs only counted. Asked at
    // most once a second, when a peer is refused, on the accepting loop: it must answer at once, as the
    // pre-check does.
    virtual void setFavouredUser(std::function<std::optional<uid_t>()> favoured) = 0;
    virtual void setDelegate(std::shared_ptr<IpcListenerDelegate> delegate) = 0;

    // Starts accepting connections. Later calls do nothing.
    virtual void activate() = 0;
    virtual void resume() = 0;
    // Stops accepting; connections already admitted stay open.
    virtual void invalidate() = 0;
};

} // namespace orvella
