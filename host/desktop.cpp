// The window manager's part on X11, read from the properties it keeps on the root window and on
// ours (the Extended Window Manager Hints); SDL's own answers on other drivers.
#include "host/desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstdint>
#include <vector>

namespace host {

namespace {

// An X error (a window that has gone away) is an answer here, not the end of the program, which
// is what Xlib's default handler makes of it.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

class Properties {
  public:
    explicit Properties(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~Properties() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // The 32-bit values of `name` on `window` if it has that type, else none.
    std::vector<unsigned long> Read(::Window window, const char* name, Atom type) {
        std::vector<unsigned long> values;
        const Atom atom = XInternAtom(display_, name, True);
        if (atom == 0) return values;
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, atom, 0, 1024, False, type, &actualType, &format,
                               &count, &after, &data) == Success &&
            data && actualType == type && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return values;
    }

    // A window manager that follows the hints: the root names its check window, which names
    // itself (a window left behind by one that has gone names nothing).
    bool ManagerRuns() {
        const ::Window root = DefaultRootWindow(display_);
        const auto check = Read(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        if (check.size() != 1 || check[0] == 0) return false;
        const auto self = Read(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return self.size() == 1 && self[0] == check[0];
    }

    // Whether the running window manager says it handles hint `name`.
    bool Supports(const char* name) {
        if (!ManagerRuns()) return false;
        const Atom atom = XInternAtom(display_, name, True);
        if (atom == 0) return false;
        for (unsigned long a : Read(DefaultRootWindow(display_), "_NET_SUPPORTED", XA_ATOM))
            if (a == atom) return true;
        return false;
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

bool X11Window(SDL_Window* window, Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}

WindowFrame SdlFrame(SDL_Window* window) {
    WindowFrame f;
    if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) != 0) f = {};
    return f;
}

}  // namespace

bool CarriesOutFullscreen(SDL_Window* window) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return true;
    Properties properties(display);
    return properties.Supports("_NET_WM_STATE_FULLSCREEN");
}

WindowFrame FrameOf(SDL_Window* window, int waitMillis) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return SdlFrame(window);
    Properties properties(display);
    if (!properties.Supports("_NET_FRAME_EXTENTS")) return {};
    const std::uint64_t until = SDL_GetTicks64() + static_cast<std::uint64_t>(waitMillis);
    for (;;) {
        const auto extents = properties.Read(xwindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() == 4) {
            // left, right, top, bottom
            return {static_cast<int>(extents[2]), static_cast<int>(extents[0]),
                    static_cast<int>(extents[3]), static_cast<int>(extents[1])};
        }
        if (SDL_GetTicks64() >= until) return {};
        SDL_Delay(5);
    }
}

}  // namespace host
