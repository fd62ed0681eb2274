// One app per user: the first launch listens on a local socket in the user's runtime folder, and a later
// launch only asks it, through that socket, to bring its dashboard forward, then ends.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace orvella {

class AppInstanceChannel final : public QObject {
    Q_OBJECT

public:
    // <runtime>/orvella/<app identifier>.sock; the folder is the user's private one for local services.
    static std::filesystem::path defaultSocketPath();

    explicit AppInstanceChannel(std::filesystem::path socketPath, QObject* parent = nullptr);
    ~AppInstanceChannel() override;

    enum class Claim {
        // This app listens from now on; should its server close, it listens again.
        listening,
        // Another app of this user listens, and was asked to reopen.
        anotherInstanceAsked,
        // The socket cannot be had (its folder cannot be made private, or its path is too long for a socket
        // address, which is said on standard error): this app runs on its own.
        unavailable,
    };

    // Asks an app that listens to reopen, else listens, replacing a socket file left by an app that ended.
    Claim claim();

signals:
    // A later launch asked this app to reopen.
    void reopenRequested();

private:
    // True when an app listening on the socket took the request.
    bool askRunningInstanceToReopen();
    bool listen();
    void takeConnections();
    // Listens anew after the server closed, and keeps trying, less and less often, while that fails.
    void listenAgain();

    std::filesystem::path socketPath_;
    std::unique_ptr<QLocalServer> server_;
    // The connections waiting for their line, oldest first; closed ones drop out as they go.
    std::deque<QPointer<QLocalSocket>> peers_;
    bool claimed_ = false;
    QTimer relistenTimer_;
    std::chrono::milliseconds relistenPause_;
};

} // namespace orvella
