// Runs a windowed program on the display for a while, its window shown or closed, and ends it with
// SIGTERM: IdleRun <seconds> shown|hidden <program> [arguments...]. A whole-process timer of this program
// measures the program's idle cost (this one only waits). Hidden: the program's first window is closed
// as a window manager's close button closes it (WM_DELETE_WINDOW) once it is mapped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The first mapped top-level window of the process.
Window mappedWindowOf(Display* display, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned int index = 0; index < count && found == 0; ++index) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* value = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowProperty(display, children[index], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &left, &value) == Success &&
            value != nullptr && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid &&
            XGetWindowAttributes(display, children[index], &attributes) != 0 &&
            attributes.map_state == IsViewable && !attributes.override_redirect && attributes.width > 100) {
            found = children[index];
        }
        if (value != nullptr) {
            XFree(value);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[2], "shown") != 0 && std::strcmp(argv[2], "hidden") != 0)) {
        std::fprintf(stderr, "usage: IdleRun <seconds> shown|hidden <program> [arguments...]\n");
        return 2;
    }
    const auto seconds = std::chrono::seconds(std::atoi(argv[1]));
    const bool hidden = std::strcmp(argv[2], "hidden") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "IdleRun: no display\n");
        return 2;
    }
    XSetErrorHandler(&ignoreErrors);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + seconds;
    if (hidden) {
        Window window = 0;
        while (window == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window = mappedWindowOf(display, child);
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }
    XCloseDisplay(display);
    std::this_thread::sleep_until(end);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
