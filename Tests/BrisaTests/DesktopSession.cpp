// The X display of the real-window tests.
#include "DesktopSession.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orvella::test {

namespace {

// The same size is given to Xvfb's screen and taken whole by captureScreen.
constexpr int screenWidth = 1024;
constexpr int screenHeight = 768;

// The program's path in PATH, none when it is not installed.
std::optional<std::string> installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    // With PATH unset, only /usr/bin and /bin are searched.
    std::istringstream folders{path != nullptr ? path : "/usr/bin:/bin"};
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto candidate = std::filesystem::path(folder) / program;
        // The first executable match in PATH order wins; an empty PATH entry makes the candidate
        // the bare name, checked relative to the working folder.
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// Windows come and go while the tests walk the tree: a request on one that has just gone is no fault.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The window's title: its UTF-8 name where it has one, else its plain one.
std::string titleOf(Display* display, Window window) {
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    std::string title;
    // At most 1024 32-bit units (4096 bytes) are read, and only a UTF8_STRING value in 8-bit
    // format is taken.
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8, &type, &format, &count, &left,
                           &value) == Success &&
        value != nullptr && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<const char*>(value), count);
    }
    // Freed whether or not the property had the expected type.
    if (value != nullptr) {
        XFree(value);
    }
    char* plain = nullptr;
    // The plain WM_NAME is read only when no UTF-8 title was found; with neither the title is
    // empty.
    if (title.empty() && XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        title = plain;
    }
    if (plain != nullptr) {
        XFree(plain);
    }
    return title;
}

void collect(Display* display, Window window, Window root, const std::string& name,
             std::vector<ScreenWindow>& found) {
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window that has gone since its parent was listed fails here and ends that branch of the
    // walk.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    for (unsigned int index = 0; index < count; ++index) {
        const Window child = children[index];
        XWindowAttributes attributes{};
        if (titleOf(display, child) == name && XGetWindowAttributes(display, child, &attributes) != 0) {
            int x = 0;
            int y = 0;
            Window ignored = 0;
            // The position is translated into root coordinates, while the size is the window's
            // own, without its border.
            XTranslateCoordinates(display, child, root, 0, 0, &x, &y, &ignored);
            found.push_back(ScreenWindow{
                .id = child,
                .name = name,
                .frame = QRect(x, y, attributes.width, attributes.height),
                .viewable = attributes.map_state == IsViewable,
                .topLevel = window == root,
                .overrideRedirect = attributes.override_redirect != 0,
            });
        }
        // Every child is descended into whether or not it matched, so nested windows with the name
        // are found too, each parent before its children.
        collect(display, child, root, name, found);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

} // namespace

std::unique_ptr<DesktopSession> DesktopSession::start(std::string& whyNot) {
    const auto server = installed("Xvfb");
    const auto trayHost = installed("trayer");
    const auto input = installed("xdotool");
    // A missing tool makes the caller skip, with whyNot saying why, rather than fail.
    if (!server || !trayHost || !input) {
        whyNot = "a real window needs Xvfb, trayer and xdotool (scripts/bootstrap installs them)";
        return nullptr;
    }
    std::unique_ptr<DesktopSession> session{new DesktopSession()};
    // The server picks a free display and writes its number once it accepts clients.
    session->server_ = std::make_unique<ChildProcess>(
        *server,
        std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                 std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24",
                                 "-nolisten", "tcp"},
        ChildProcess::Options{.output = ChildProcess::Output::captured});
    // With -displayfd 1 the server writes the number to its standard output; a line "1" becomes
    // the display ":1".
    const auto number = session->server_->readLine(startGuard);
    if (!number || number->empty()) {
        throw std::runtime_error("Xvfb did not start");
    }
    session->name_ = ":" + *number;
    session->connection_ = XOpenDisplay(session->name_.c_str());
    if (session->connection_ == nullptr) {
        throw std::runtime_error("cannot open the display " + session->name_);
    }
    // The handler is process-wide, set once the connection is open.
    XSetErrorHandler(&ignoreErrors);

    session->tray_ = std::make_unique<ChildProcess>(
        *trayHost,
        std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                                 "24", "--transparent", "false", "--tint", "0xdddddd", "--SetDockType",
                                 "true"},
        ChildProcess::Options{.output = ChildProcess::Output::closed,
                              .environment = {{"DISPLAY", session->name_}}});
    // The tray host counts as started once the system tray selection of screen 0 has an owner.
    if (!eventually([&] { return session->trayHosted(); }, startGuard)) {
        throw std::runtime_error("the tray host did not start");
    }
    return session;
}

DesktopSession::~DesktopSession() {
    if (connection_ != nullptr) {
        // The connection is closed before the server is terminated; then the tray host is stopped
        // before the server.
        XCloseDisplay(connection_);
    }
    for (auto* process : {tray_.get(), server_.get()}) {
        if (process != nullptr) {
            process->signal(SIGTERM);
            process->wait(startGuard);
        }
    }
}

bool DesktopSession::trayHosted() const {
    const Atom selection = XInternAtom(connection_, "_NET_SYSTEM_TRAY_S0", False);
    return XGetSelectionOwner(connection_, selection) != None;
}

std::vector<ScreenWindow> DesktopSession::windows(const std::string& name) const {
    std::vector<ScreenWindow> found;
    // The server is grabbed so no window comes or goes while the tree is walked; XSync then waits
    // until the ungrab has been handled.
    XGrabServer(connection_);
    const Window root = DefaultRootWindow(connection_);
    collect(connection_, root, root, name, found);
    XUngrabServer(connection_);
    XSync(connection_, False);
    return found;
}

void DesktopSession::close(const ScreenWindow& window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // This only asks the window's client to close through WM_DELETE_WINDOW; the window stays until
    // that client acts.
    XSendEvent(connection_, window.id, False, NoEventMask, &event);
    XSync(connection_, False);
}

void DesktopSession::resize(const ScreenWindow& window, QSize size) const {
    XResizeWindow(connection_, window.id, static_cast<unsigned>(size.width()),
                  static_cast<unsigned>(size.height()));
    XSync(connection_, False);
}

namespace {

void runInput(const std::string& display, std::vector<std::string> arguments) {
    // Each input is a separate xdotool run, waited for up to startGuard; a non-zero exit or no
    // status throws.
    ChildProcess tool(*installed("xdotool"), std::move(arguments),
                      ChildProcess::Options{.environment = {{"DISPLAY", display}}});
    const auto status = tool.wait(startGuard);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("xdotool failed: " + statusText(status));
    }
}

} // namespace

std::vector<std::string> DesktopSession::moveTo(const QRect& area) const {
    // QRect's centre rounds towards the top left: QRect(0, 0, 10, 10) gives (4, 4).
    const QPoint centre = area.center();
    std::vector<std::string> arguments{"mousemove"};
    // xdotool waits for a move that never comes, for seconds, when the pointer is already there.
    Window root = 0;
    Window child = 0;
    int x = -1;
    int y = -1;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // When the pointer cannot be queried or sits elsewhere the move waits with --sync; when it is
    // already at the centre it does not.
    if (XQueryPointer(connection_, DefaultRootWindow(connection_), &root, &child, &x, &y, &windowX, &windowY,
                      &buttons) == 0 ||
        QPoint(x, y) != centre) {
        arguments.emplace_back("--sync");
    }
    arguments.push_back(std::to_string(centre.x()));
    arguments.push_back(std::to_string(centre.y()));
    return arguments;
}

void DesktopSession::point(const QRect& area) const {
    runInput(name_, moveTo(area));
}

void DesktopSession::click(const QRect& area) const {
    auto arguments = moveTo(area);
    // The click follows the move in the same xdotool run; button 1 is the left button, 503 uses
    // button 3, the right.
    arguments.insert(arguments.end(), {"click", "1"});
    runInput(name_, std::move(arguments));
}

void DesktopSession::rightClick(const QRect& area) const {
    auto arguments = moveTo(area);
    arguments.insert(arguments.end(), {"click", "3"});
    runInput(name_, std::move(arguments));
}

void DesktopSession::key(const std::string& chord) const {
    runInput(name_, {"key", chord});
}

QImage DesktopSession::capture(const QRect& area) const {
    // Read from the root window, so overlapping windows show as they do on screen; an area
    // reaching beyond the screen gives no image and throws below.
    XImage* pixels = XGetImage(connection_, DefaultRootWindow(connection_), area.x(), area.y(),
                               static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                               AllPlanes, ZPixmap);
    if (pixels == nullptr) {
        throw std::runtime_error("cannot read the screen");
    }
    // Each pixel's low 24 bits are copied and alpha is forced opaque.
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            // A 24-bit true-colour screen: 0xRRGGBB, as QRgb without alpha.
            line[x] = 0xff000000u | static_cast<QRgb>(XGetPixel(pixels, x, y) & 0xffffffu);
        }
    }
    // The X image is freed only after every pixel has been copied into the QImage.
    XDestroyImage(pixels);
    return image;
}

QImage DesktopSession::captureScreen() const {
    return capture(QRect(0, 0, screenWidth, screenHeight));
}

} // namespace orvella::test
