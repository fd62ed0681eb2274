// Queued invocations on a receiver object that lives on the queue's thread.
#include <AppFeatures/Threading/MainThreadQueue.hpp>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <mutex>
#include <utility>

namespace orvella {

// The receiver is cleared under the lock before it is deleted, so no post can reach a deleted object;
// events already queued for it are discarded by Qt when it is deleted.
struct MainThreadQueue::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

MainThreadQueue::MainThreadQueue() : shared_(std::make_shared<Shared>()) {
    shared_->receiver = new QObject();
}

MainThreadQueue::~MainThreadQueue() {
    QObject* receiver = nullptr;
    {
        std::lock_guard lock{shared_->mutex};
        receiver = std::exchange(shared_->receiver, nullptr);
    }
    delete receiver;
}

void MainThreadQueue::Poster::post(std::function<void()> work) const {
    std::lock_guard lock{shared_->mutex};
    if (shared_->receiver != nullptr) {
        QMetaObject::invokeMethod(shared_->receiver, std::move(work), Qt::QueuedConnection);
    }
}

} // namespace orvella
