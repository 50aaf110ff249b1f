// The renderer probe: a forked child opens a hidden window with SDL's accelerated renderer,
// reads what it runs on and writes one line back through a pipe.
#include "host/renderer_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/reporting_child.h"

namespace host {

namespace {

constexpr int kProbeTimeoutMs = 10000;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// In the child: "gpu WHAT", "software WHAT" or "none WHAT".
std::string AskDisplay() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("none ") + SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* virtualDriver : {"offscreen", "dummy", "evdev"})
        if (!driver || SDL_strcasecmp(driver, virtualDriver) == 0)
            return std::string("none ") + (driver ? driver : "?");
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!window) window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    if (!window) return std::string("none ") + SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) return std::string("software no accelerated renderer: ") + SDL_GetError();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const std::string name = info.name ? info.name : "?";
    if (name.rfind("opengl", 0) == 0) {
        using GetString = const unsigned char* (*)(unsigned);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* gl = getString ? getString(kGlRenderer) : nullptr;
        const std::string what =
            "OpenGL: " + std::string(gl ? reinterpret_cast<const char*>(gl) : "unknown");
        return (gl && IsSoftwareRasteriser(reinterpret_cast<const char*>(gl)) ? "software "
                                                                              : "gpu ") +
               what;
    }
    if (name == "software") return "software SDL's renderer is its software one";
    return "gpu " + name;
}

RendererProbe RunProbe() {
    RendererProbe probe;
    const ReportingChild child = StartReportingChild([](int fd) {
        const std::string answer = AskDisplay() + "\n";
        if (write(fd, answer.data(), answer.size()) < 0) _exit(1);
    });
    if (child.pid < 0) return probe;
    const pid_t pid = child.pid;
    std::string answer;
    pollfd p{child.fd, POLLIN, 0};
    char buffer[512];
    while (answer.find('\n') == std::string::npos && poll(&p, 1, kProbeTimeoutMs) == 1) {
        const ssize_t n = read(child.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.fd);
    if (answer.find('\n') == std::string::npos) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::size_t end = answer.find('\n');
    if (end == std::string::npos) return probe;
    answer.resize(end);
    const std::size_t space = answer.find(' ');
    const std::string verdict = answer.substr(0, space);
    probe.answered = verdict == "gpu" || verdict == "software";
    probe.accelerated = verdict == "gpu";
    probe.what = space == std::string::npos ? "" : answer.substr(space + 1);
    return probe;
}

std::string DisplayKey() {
    std::string key;
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER"}) {
        const char* value = std::getenv(name);
        key += value ? value : "";
        key += '\n';
    }
    return key;
}

}  // namespace

bool IsSoftwareRasteriser(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

RendererProbe ProbeRenderer() {
    static std::optional<std::pair<std::string, RendererProbe>> last;
    const std::string key = DisplayKey();
    if (last && last->first == key) return last->second;
    RendererProbe probe = RunProbe();
    if (probe.answered) last = {key, probe};
    return probe;
}

}  // namespace host
