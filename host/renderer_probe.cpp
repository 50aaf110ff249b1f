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
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/reporting_child.h"

namespace host {

namespace {

constexpr int kProbeTimeoutMs = 10000;
// How long the display has to answer the connection: a local X or Wayland server answers within
// milliseconds, and one that takes the connection and says nothing (a hung server, a stale
// ssh -X forwarding) would hold SDL, and this process, for ever.
constexpr int kAnswerTimeoutMs = kDisplayAnswerSeconds * 1000;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// In the child, once SDL's video is up: "gpu WHAT", "software WHAT" or "none WHAT".
std::string AskRenderer() {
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

// The display the environment names, for messages: "DISPLAY=:0" or "WAYLAND_DISPLAY=wayland-0".
std::string DisplayName() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return std::string(name) + "=" + value;
    return "the default display";
}

// The child writes "up" once SDL has initialised its video (that is, the display has answered,
// or SDL has given up on it), then, when the renderer is asked for, its verdict line. The
// display must answer within kAnswerTimeoutMs; the whole within kProbeTimeoutMs.
RendererProbe RunProbe(bool askRenderer) {
    RendererProbe probe;
    const ReportingChild child = StartReportingChild([askRenderer](int fd) {
        auto say = [fd](const std::string& line) {
            const std::string text = line + "\n";
            if (write(fd, text.data(), text.size()) < 0) _exit(1);
        };
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR"))
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        say("up");
        if (askRenderer) say(up ? AskRenderer() : std::string("none ") + SDL_GetError());
    });
    if (child.pid < 0) return probe;
    const pid_t pid = child.pid;
    const std::size_t linesWanted = askRenderer ? 2 : 1;
    auto lines = [](const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    std::string answer;
    char buffer[512];
    const auto start = std::chrono::steady_clock::now();
    while (lines(answer) < linesWanted) {
        const int bound = lines(answer) == 0 ? kAnswerTimeoutMs : kProbeTimeoutMs;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        pollfd p{child.fd, POLLIN, 0};
        const int ready = spent < bound ? poll(&p, 1, bound - static_cast<int>(spent)) : 0;
        if (ready == 0) {  // the time ran out
            probe.silent = lines(answer) == 0;
            break;
        }
        if (ready < 0) break;  // a signal: the launcher is being stopped
        const ssize_t n = read(child.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(child.fd);
    if (lines(answer) < linesWanted) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (probe.silent) {
        probe.what = "the display (" + DisplayName() +
                     ") took the connection but did not answer within " +
                     std::to_string(kDisplayAnswerSeconds) + " s";
        return probe;
    }
    if (!askRenderer || lines(answer) < 2) return probe;
    answer = answer.substr(answer.find('\n') + 1);
    answer.resize(answer.find('\n'));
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
    RendererProbe probe = RunProbe(true);
    if (probe.answered) last = {key, probe};
    return probe;
}

std::string SilentDisplay() {
    static std::optional<std::string> answeredFor;
    const std::string key = DisplayKey();
    if (answeredFor == key) return "";
    const RendererProbe probe = RunProbe(false);
    if (!probe.silent) answeredFor = key;
    return probe.silent ? probe.what : "";
}

}  // namespace host
