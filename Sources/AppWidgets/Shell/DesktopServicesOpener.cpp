// Opening and revealing through the desktop.
#include <AppWidgets/Shell/DesktopServicesOpener.hpp>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtGui/QDesktopServices>

namespace orvella {

namespace {

// The path's narrow string is read as UTF-8 and turned into a file: URL.
QUrl fileURL(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

DesktopServicesOpener::DesktopServicesOpener(QDBusConnection connection, URLOpening openURL)
    : connection_(std::move(connection)), openURL_(std::move(openURL)), calls_(std::make_unique<QObject>()) {
    // Without a handler, URLs go to QDesktopServices::openUrl.
    if (!openURL_) {
        openURL_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

DesktopServicesOpener::~DesktopServicesOpener() = default;

// The completion runs before this returns, with the handler's result.
void DesktopServicesOpener::openFolder(const std::filesystem::path& folder, Completion completion) {
    completion(openURL_(fileURL(folder)));
}

void DesktopServicesOpener::openFile(const std::filesystem::path& file, Completion completion) {
    completion(openURL_(fileURL(file)));
}

void DesktopServicesOpener::openAddress(const QUrl& address, Completion completion) {
    completion(openURL_(address));
}

void DesktopServicesOpener::revealFile(const std::filesystem::path& file, Completion completion) {
    // The fallback for a failed reveal opens the file's parent folder and passes the result of
    // that open to the same completion.
    const auto openFolderInstead = [this, folder = file.parent_path(), completion] {
        openFolder(folder, completion);
    };
    if (!connection_.isConnected()) {
        openFolderInstead();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(fileManagerService), QString::fromLatin1(fileManagerPath),
        QString::fromLatin1(fileManagerInterface), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs to select and a startup id, sent here as an empty string.
    call << QStringList{fileURL(file).toString(QUrl::FullyEncoded)} << QString();
    // The watcher is a child of calls_, so destroying the opener deletes it and its connection,
    // and the completion never runs.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(),
                     [watcher, completion, openFolderInstead] {
                         // deleteLater rather than delete, as the watcher is still read below and
                         // this runs inside its own signal.
                         watcher->deleteLater();
                         // No file manager on the bus, or an error reply, falls back to opening
                         // the folder; a reply without an error reports true.
                         if (watcher->isError()) {
                             openFolderInstead();
                             return;
                         }
                         completion(true);
                     });
}

} // namespace orvella
