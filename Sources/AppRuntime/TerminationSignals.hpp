// SIGTERM and SIGINT (the session ending, Ctrl-C in a terminal) quit the app the way its Quit command
// does, so that it cleans up before it ends. The handler only writes a byte into a pipe; the event loop
// reads it.
#pragma once

#include <QtCore/QObject>
#include <memory>

class QSocketNotifier;

namespace orvella {

class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    // One at a time per process. Throws std::system_error when the pipe cannot be made.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the former handlers back.
    ~TerminationSignals() override;

signals:
    // A termination signal arrived; emitted once per signal, on this object's thread.
    void terminationRequested();

private:
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace orvella
