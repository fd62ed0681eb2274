// The yardstick of the helper's memory: a bare Unix-socket listener that accepts connections and reads
// and drops what they send, with nothing behind it.
//
//   ListenerBaseline SOCKET SECONDS
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    long seconds = 0;
    // The path length must be strictly shorter than sun_path so that strcpy still has room for the
    // terminating null.
    if (argc != 3 || std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), seconds).ec != std::errc{} ||
        seconds <= 0 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
        std::fputs("usage: ListenerBaseline SOCKET SECONDS\n", stderr);
        return 2;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    ::unlink(argv[1]);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t end = now.tv_sec + seconds;
    // Slot 0 is always the listener; every later slot is an accepted connection.
    std::vector<pollfd> watched{{listener, POLLIN, 0}};
    char chunk[4096];
    while (now.tv_sec < end) {
        // The one-second timeout lets an idle loop still see the deadline pass.
        const int ready = ::poll(watched.data(), watched.size(), 1000);
        if (ready > 0) {
            // Walks backwards so that erasing a slot never shifts one not yet visited, and stops
            // before slot 0.
            for (std::size_t i = watched.size(); i-- > 1;) {
                // Any event, including a hangup, leads to a read; end of file or an error closes
                // and drops the connection.
                if (watched[i].revents != 0 && ::read(watched[i].fd, chunk, sizeof chunk) <= 0) {
                    ::close(watched[i].fd);
                    watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            // A connection accepted here gets zero revents and is first polled on the next round.
            if (watched[0].revents & POLLIN) {
                const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    watched.push_back({connection, POLLIN, 0});
                }
            }
        }
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    }
    ::unlink(argv[1]);
    return 0;
}
