// Asking the display which renderer it offers: SDL's accelerated renderer and, for OpenGL, the
// GL_RENDERER string, read in a child process so that the GL driver it loads (Mesa's software
// rasteriser alone makes some 70 MB resident) never counts against the launcher.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct RendererProbe {
    bool answered = false;     // the child reported before its time ran out
    bool accelerated = false;  // a GPU: keep SDL's accelerated renderer
    std::string what;  // what was found, for messages: "OpenGL: llvmpipe (LLVM 15.0.6, 256 bits)"
};

// Runs the probe; call it before this process initialises SDL's video. A display probed before
// (same DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER) gives its answer again at once.
RendererProbe ProbeRenderer();

// Whether an OpenGL renderer string names a software rasteriser (llvmpipe, softpipe, swrast).
bool IsSoftwareRasteriser(std::string_view glRenderer);

}  // namespace host
