// The fallback logger writing to file descriptor 2.
#include <ThermalLogging/API/StandardErrorEventLogger.hpp>
#include <ThermalLogging/Support/LogSanitizer.hpp>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace orvella {
namespace {

// write(2) on a pipe or socket whose reader is gone raises SIGPIPE, whose default action ends the
// process; a logger must never do that, so the signal is held back for this thread during the write
// and a SIGPIPE it caused is taken away again.
void writeIgnoringErrors(int fd, const std::string& bytes) noexcept {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    const bool masked = pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous) == 0;
    sigset_t pendingBefore;
    sigemptyset(&pendingBefore);
    sigpending(&pendingBefore);

    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    const int writeError = errno;

    if (masked) {
        if (written < 0 && writeError == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
            const timespec noWait{0, 0};
            while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = writeError;
}

std::string fallbackLine(ThermalLogComponent component, ThermalLogLevel level, std::string_view event) {
    std::string text = "Orvella[";
    text += rawValue(component);
    text += "] ";
    text += rawValue(level);
    text += ' ';
    text += LogSanitizer::event(event);
    text += '\n';
    return text;
}

} // namespace

StandardErrorEventLogger::StandardErrorEventLogger(ThermalLogComponent component) : component_(component) {}

void StandardErrorEventLogger::record(ThermalLogLevel level, std::string_view event,
                                      const EventMetadata&) noexcept {
    try {
        const std::string text = fallbackLine(component_, level, event);
        const std::lock_guard guard(lock_);
        writeIgnoringErrors(STDERR_FILENO, text);
    } catch (...) {
        // The event is lost; logging never fails its caller.
    }
}

} // namespace orvella
