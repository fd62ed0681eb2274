// The single-instance socket.
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppRuntime/AppInstanceChannel.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <Platform/Posix/UnixSocketPath.hpp>
#include <QtCore/QChildEvent>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace orvella {

namespace {

using namespace std::chrono_literals;

constexpr QByteArrayView reopenRequest = "reopen\n";
constexpr int waitMilliseconds = 2000;
// A later launch writes its line as soon as it is connected: a connection without its line after this
// only holds a descriptor of the app.
constexpr std::chrono::milliseconds lineDeadline = 1s;
// Connections waiting for their line at once; a new one beyond them closes the oldest, so that silent
// connections cannot use up the app's descriptors, while the newest (a launch's) still gets its turn.
constexpr std::size_t maximumWaitingPeers = 8;
// While listening fails (as when the descriptors ran out), the next try comes after a pause that doubles.
constexpr std::chrono::milliseconds firstRelistenPause = 1s;
constexpr std::chrono::milliseconds longestRelistenPause = 60s;

QString socketName(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Qt closes a local server, and removes its socket file, when an accept fails, and says so to nobody. Its
// socket notifier, a child of the server, goes then: a child that leaves a server no longer listening
// tells that it closed.
class InstanceServer final : public QLocalServer {
public:
    explicit InstanceServer(std::function<void()> closed) : closed_(std::move(closed)) {}

protected:
    void childEvent(QChildEvent* event) override {
        QLocalServer::childEvent(event);
        if (event->removed() && !isListening() && closed_) {
            closed_();
        }
    }

private:
    std::function<void()> closed_;
};

} // namespace

std::filesystem::path AppInstanceChannel::defaultSocketPath() {
    return paths::userServiceSocketDirectory() /
           (AppAgentServiceConfiguration::appBundleIdentifier() + ".sock");
}

AppInstanceChannel::AppInstanceChannel(std::filesystem::path socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), relistenPause_(firstRelistenPause) {
    relistenTimer_.setSingleShot(true);
    connect(&relistenTimer_, &QTimer::timeout, this, &AppInstanceChannel::listenAgain);
}

AppInstanceChannel::~AppInstanceChannel() = default;

AppInstanceChannel::Claim AppInstanceChannel::claim() {
    // The app's log keeps no paths: whoever started it reads here which one did not fit.
    if (const auto tooLong = posix::socketPathTooLong(socketPath_)) {
        posix::writeLineToStandardError("Brisa: " + *tooLong +
                                        "; this app runs without its single-instance socket");
        return Claim::unavailable;
    }
    if (askRunningInstanceToReopen()) {
        return Claim::anotherInstanceAsked;
    }
    try {
        posix::makePrivateFolder(socketPath_.parent_path(), 0700, ::getuid());
    } catch (const std::system_error&) {
        return Claim::unavailable;
    }
    if (!listen()) {
        // Another app may have come up meanwhile; if none answers, the file is left from one that ended.
        if (askRunningInstanceToReopen()) {
            return Claim::anotherInstanceAsked;
        }
        QLocalServer::removeServer(socketName(socketPath_));
        if (!listen()) {
            return Claim::unavailable;
        }
    }
    claimed_ = true;
    return Claim::listening;
}

bool AppInstanceChannel::askRunningInstanceToReopen() {
    QLocalSocket socket;
    socket.connectToServer(socketName(socketPath_));
    if (!socket.waitForConnected(waitMilliseconds)) {
        return false;
    }
    socket.write(reopenRequest.data(), reopenRequest.size());
    socket.waitForBytesWritten(waitMilliseconds);
    socket.disconnectFromServer();
    return true;
}

bool AppInstanceChannel::listen() {
    peers_.clear();
    // Queued: the server that tells of its closing is not replaced while it is still busy with it.
    server_ = std::make_unique<InstanceServer>(
        [this] { QMetaObject::invokeMethod(this, &AppInstanceChannel::listenAgain, Qt::QueuedConnection); });
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName(socketPath_))) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &AppInstanceChannel::takeConnections);
    return true;
}

void AppInstanceChannel::takeConnections() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // One short line; anything longer or else is dropped with its connection.
            if (!peer->canReadLine() && peer->bytesAvailable() < reopenRequest.size()) {
                return;
            }
            const QByteArray line = peer->readLine(reopenRequest.size() + 1);
            peer->disconnectFromServer();
            if (line == reopenRequest) {
                emit reopenRequested();
            }
        });
        QTimer::singleShot(lineDeadline, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        std::erase_if(peers_, [](const QPointer<QLocalSocket>& waiting) {
            return !waiting || waiting->state() == QLocalSocket::UnconnectedState;
        });
        peers_.emplace_back(peer);
        while (peers_.size() > maximumWaitingPeers) {
            if (QLocalSocket* oldest = peers_.front()) {
                oldest->abort();
                oldest->deleteLater();
            }
            peers_.pop_front();
        }
    }
}

void AppInstanceChannel::listenAgain() {
    if (!claimed_ || (server_ && server_->isListening()) || relistenTimer_.isActive()) {
        return;
    }
    // The socket file went with the server: a later launch would find no app and run beside this one.
    if (listen()) {
        relistenPause_ = firstRelistenPause;
        return;
    }
    relistenTimer_.start(relistenPause_);
    relistenPause_ = std::min(relistenPause_ * 2, longestRelistenPause);
}

} // namespace orvella
