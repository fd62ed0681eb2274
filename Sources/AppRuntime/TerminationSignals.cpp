// The self-pipe for termination signals.
#include <AppRuntime/TerminationSignals.hpp>
#include <QtCore/QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace orvella {

namespace {

// Written by the handler, which may only make async-signal-safe calls.
volatile std::sig_atomic_t writeEnd = -1;
// These hold the handlers that were in place before the constructor, and the destructor puts them
// back.
struct sigaction formerTerm {};
struct sigaction formerInt {};

void onTerminationSignal(int) {
    // errno is saved because write may change it, and the code the signal interrupted may be about
    // to read it.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    std::array<int, 2> ends{};
    // O_NONBLOCK keeps the handler's write from blocking on a full pipe, and it lets the read loop
    // stop once the pipe is drained. O_CLOEXEC keeps both ends out of executed child programs.
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads up to 16 bytes at a time until read stops returning bytes. It emits once per
        // successful read, so bytes that arrive together yield a single emission.
        while (::read(readEnd_, bytes, sizeof bytes) > 0) {
            emit terminationRequested();
        }
    });
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &formerTerm);
    ::sigaction(SIGINT, &action, &formerInt);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &formerTerm, nullptr);
    ::sigaction(SIGINT, &formerInt, nullptr);
    // The handlers are restored first, so no handler can write after the pipe is closed. The
    // notifier goes before the read end, so it never watches a closed descriptor.
    notifier_.reset();
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
}

} // namespace orvella
