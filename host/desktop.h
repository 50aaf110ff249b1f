// What the desktop around a window does that SDL does not tell: whether a window manager runs
// that carries out a full-screen request, and the frame it draws around the window.
#pragma once

struct SDL_Window;

namespace host {

// The decorations around a window's content, in pixels: title bar, borders.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// Whether someone carries out SDL's full-screen request for this window. On X11 that is a window
// manager that says it takes _NET_WM_STATE_FULLSCREEN; without one the request changes nothing
// on the screen while SDL takes the window for the size of the display. Other video drivers
// (Wayland, KMS) always do.
bool CarriesOutFullscreen(SDL_Window* window);

// The frame the window manager put around the window, waiting up to `waitMillis` for one that
// draws frames to say it; all zero where there is none. On X11 from _NET_FRAME_EXTENTS (which
// SDL 2.26 reads once, often before the window manager sets it), elsewhere from SDL.
WindowFrame FrameOf(SDL_Window* window, int waitMillis);

}  // namespace host
