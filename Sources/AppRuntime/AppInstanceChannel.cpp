// The single-instance socket.
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppRuntime/AppInstanceChannel.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <system_error>
#include <unistd.h>

namespace orvella {

namespace {

constexpr QByteArrayView reopenRequest = "reopen\n";
constexpr int waitMilliseconds = 2000;

QString socketName(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

std::filesystem::path AppInstanceChannel::defaultSocketPath() {
    return paths::userServiceSocketDirectory() /
           (AppAgentServiceConfiguration::appBundleIdentifier() + ".sock");
}

AppInstanceChannel::AppInstanceChannel(std::filesystem::path socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

AppInstanceChannel::~AppInstanceChannel() = default;

AppInstanceChannel::Claim AppInstanceChannel::claim() {
    if (askRunningInstanceToReopen()) {
        return Claim::anotherInstanceAsked;
    }
    try {
        posix::makePrivateFolder(socketPath_.parent_path(), 0700, ::getuid());
    } catch (const std::system_error&) {
        return Claim::unavailable;
    }
    if (listen()) {
        return Claim::listening;
    }
    // Another app may have come up meanwhile; if none answers, the file is left from one that ended.
    if (askRunningInstanceToReopen()) {
        return Claim::anotherInstanceAsked;
    }
    QLocalServer::removeServer(socketName(socketPath_));
    return listen() ? Claim::listening : Claim::unavailable;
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
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName(socketPath_))) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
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
        }
    });
    return true;
}

} // namespace orvella
