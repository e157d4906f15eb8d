// zv-x-window find|close|resize TITLE [WIDTH HEIGHT]: for end-to-end tests on
// a display without a window manager. `find` prints "x y width height" of the
// shown top-level window titled TITLE; `close` asks it to close the way a
// window manager's close button does (WM_DELETE_WINDOW); `resize` resizes it
// the way a window manager would. Exit status 1 when no such window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The title as UTF-8: _NET_WM_NAME, else WM_NAME.
std::string titleOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &value) ==
            Success &&
        value != nullptr) {
        std::string title(reinterpret_cast<const char*>(value), count);
        XFree(value);
        if (type == utf8) return title;
    }
    XTextProperty property;
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) return {};
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

bool titled(Display* display, Window window, const std::string& title)
{
    return titleOf(display, window) == title;
}

// Qt puts its top-level windows straight under the root (no window manager).
Window findShown(Display* display, const std::string& title)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            titled(display, children[i], title)) {
            found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const bool resize = argc == 5 && std::strcmp(argv[1], "resize") == 0;
    if (!resize && (argc != 3 || (std::strcmp(argv[1], "find") != 0 && std::strcmp(argv[1], "close") != 0))) {
        std::fputs("usage: zv-x-window find|close TITLE, zv-x-window resize TITLE WIDTH HEIGHT\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("zv-x-window: cannot open the display\n", stderr);
        return 2;
    }
    const Window window = findShown(display, argv[2]);
    int status = window != 0 ? 0 : 1;
    if (window != 0 && std::strcmp(argv[1], "find") == 0) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        std::printf("%d %d %d %d\n", attributes.x, attributes.y, attributes.width, attributes.height);
    } else if (window != 0 && resize) {
        XResizeWindow(display, window, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
        XSync(display, False);
    } else if (window != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        if (XSendEvent(display, window, False, NoEventMask, &event) == 0) status = 1;
        XFlush(display);
    }
    XCloseDisplay(display);
    return status;
}
