// Asking the display which renderer it offers: SDL's accelerated renderer and, for OpenGL, the
// GL_RENDERER string, read in a child process so that the GL driver it loads (Mesa's software
// rasteriser alone makes some 70 MB resident) never counts against the launcher.
#pragma once

#include <string>
#include <string_view>

namespace host {

// How long a display has to answer a connection before it counts as no display.
constexpr int kDisplayAnswerSeconds = 5;

struct RendererProbe {
    bool answered = false;     // the child reported before its time ran out
    bool silent = false;       // the display did not answer the connection in time (`what` says)
    bool accelerated = false;  // a GPU: keep SDL's accelerated renderer
    std::string what;  // what was found, for messages: "OpenGL: llvmpipe (LLVM 15.0.6, 256 bits)"
};

// Runs the probe; call it before this process initialises SDL's video. A display probed before
// (same DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER) gives its answer again at once.
RendererProbe ProbeRenderer();

// Whether the display answers a connection within kDisplayAnswerSeconds, asked in a child as the
// probe asks it: "" when it did (or refused at once), else why it counts as no display. Call it
// before this process initialises SDL's video when the probe is not run.
std::string SilentDisplay();

// Whether an OpenGL renderer string names a software rasteriser (llvmpipe, softpipe, swrast).
bool IsSoftwareRasteriser(std::string_view glRenderer);

}  // namespace host
