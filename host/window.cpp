// The SDL window: the scaler draws the whole output, into a streaming texture of the
// accelerated renderer or straight into the window's own surface, and only when what the
// screen shows has changed.
#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/desktop.h"
#include "host/keyboard.h"
#include "host/renderer_probe.h"
#include "machine/platform.h"

namespace host {

namespace {

constexpr const char* kTitle = "Zorven";
constexpr std::uint64_t kTitleMillis = 2000;  // how long the title names a new scaler

std::string SdlError(const std::string& what) {
    return what + ": " + SDL_GetError();
}

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Why SDL found no display that shows anything.
std::string NoServer() {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        return "DISPLAY and WAYLAND_DISPLAY are not set";
    return "no X11 or Wayland server answered";
}

// Drivers that draw into memory or nowhere: a window there shows nothing to anyone.
bool ShowsNothing(const char* driver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, name) == 0) return true;
    return false;
}

constexpr int kMinWidth = 320, kMinHeight = 240;
// How long a window manager that draws frames may take to say how large this one's is.
constexpr int kFrameWaitMillis = 1000;

// The largest whole multiple of 320 x 240 from 640 x 480 to 1600 x 1200 that fits in `room`;
// in a smaller room the largest 4:3 size that fits, 320 x 240 at least.
void DefaultSize(const SDL_Rect& room, int* width, int* height) {
    for (int k = 5; k >= 2; --k)
        if (k * 320 <= room.w && k * 240 <= room.h) {
            *width = k * 320;
            *height = k * 240;
            return;
        }
    const int k = std::min(room.w / 4, room.h / 3);
    *width = std::max(kMinWidth, 4 * k);
    *height = std::max(kMinHeight, 3 * k);
}

// `width` x `height` made small enough for `room`, keeping its proportions; 320 x 240 at least.
void FitSize(const SDL_Rect& room, int* width, int* height) {
    if (*width <= room.w && *height <= room.h) return;
    const std::int64_t w = *width, h = *height;
    if (room.w * h <= room.h * w) {
        *width = room.w;
        *height = static_cast<int>(h * room.w / w);
    } else {
        *width = static_cast<int>(w * room.h / h);
        *height = room.h;
    }
    *width = std::max(kMinWidth, *width);
    *height = std::max(kMinHeight, *height);
}

// The desktop's usable area (without panels and docks) of the display the window is on.
SDL_Rect UsableArea(SDL_Window* window) {
    const int display = window ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        SDL_GetDisplayBounds(display, &usable);
    return usable;
}

// Looks the function up at run time and needs a current OpenGL context. Open calls it right after
// SDL has made an OpenGL renderer; an empty result leaves the name out of the description.
std::string GlRendererString() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* gl = getString ? getString(0x1F01) : nullptr;  // GL_RENDERER
    return gl ? reinterpret_cast<const char*>(gl) : "";
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string* error) {
    // Which path draws. Auto asks the display in a child process before this one opens it.
    bool accelerated = settings.renderer == RendererChoice::Gpu;
    std::string why = settings.renderer == RendererChoice::Software ? "chosen" : "";
    if (settings.renderer == RendererChoice::Auto) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            why = "the display could not be asked";
        } else {
            const RendererProbe probe = ProbeRenderer();
            if (probe.silent) {
                *error = "no display: " + probe.what;
                return nullptr;
            }
            accelerated = probe.answered && probe.accelerated;
            why = probe.answered ? probe.what : "the display did not answer";
        }
    }
    // A display that takes the connection and never answers would hold SDL_InitSubSystem below
    // for ever: when the probe has not asked it, a child asks it first, with a bound.
    if (settings.renderer != RendererChoice::Auto && !SDL_WasInit(SDL_INIT_VIDEO)) {
        const std::string silence = SilentDisplay();
        if (!silence.empty()) {
            *error = "no display: " + silence;
            return nullptr;
        }
    }
    const char* renderDriver = std::getenv("SDL_RENDER_DRIVER");
    if (renderDriver && SDL_strcasecmp(renderDriver, "software") == 0)
        accelerated = false, why = "SDL_RENDER_DRIVER";

    // The launcher keeps its own signal handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without XDG_RUNTIME_DIR no Wayland server can be reached, and trying prints a complaint.
    if (!Set("WAYLAND_DISPLAY") && !Set("XDG_RUNTIME_DIR"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = "no display: " + NoServer() + " (SDL: " + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || ShowsNothing(driver)) {
        *error = std::string("no display: SDL's video driver is \"") + (driver ? driver : "?") +
                 "\", which shows nothing (" + NoServer() + ")";
        return nullptr;
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        *error = std::string("no display: SDL's \"") + driver + "\" video driver finds no screen";
        return nullptr;
    }

    // A first guess without the frame, which the window manager draws once the window shows.
    const bool sizeAsked = settings.width > 0 && settings.height > 0;
    int width = settings.width, height = settings.height;
    if (!sizeAsked) DefaultSize(UsableArea(nullptr), &width, &height);
    // Full screen is asked for once the window is there: without a window manager to carry out
    // SDL's request the window does it itself, and it needs a size to come back to.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (accelerated) flags |= SDL_WINDOW_OPENGL;
    w->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!w->window_ && accelerated) {
        flags &= ~SDL_WINDOW_OPENGL;
        accelerated = false;
        why = SdlError("no OpenGL window");
        w->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                      height, flags);
    }
    if (!w->window_) {
        *error = SdlError(std::string("no display: \"") + driver + "\" cannot create a window");
        return nullptr;
    }
    if (SDL_GetWindowFlags(w->window_) & SDL_WINDOW_HIDDEN) {
        *error = std::string("no display: \"") + driver + "\" cannot show a window";
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, kMinWidth, kMinHeight);
    w->FitDesktop(sizeAsked);
    if (settings.fullscreen) w->SetFullscreen(true);
    SDL_StopTextInput();  // key presses only: no input method in between

    if (accelerated) {
        w->renderer_ = SDL_CreateRenderer(w->window_, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!w->renderer_)
            w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
        if (w->renderer_) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(w->renderer_, &info);
            w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            const std::string name = info.name ? info.name : "?";
            std::string gl = name.rfind("opengl", 0) == 0 ? GlRendererString() : "";
            w->rendererDescription_ = "gpu: SDL's " + name + " renderer" +
                                      (gl.empty() ? "" : " on " + gl) +
                                      (w->vsync_ ? ", vsync" : "");
            SDL_DisplayMode mode{};
            if (SDL_GetWindowDisplayMode(w->window_, &mode) == 0 && mode.refresh_rate > 0)
                w->refreshHz_ = mode.refresh_rate;
        } else {
            why = SdlError("no accelerated renderer");
        }
    }
    if (!w->renderer_) {
        // The window's own framebuffer (X11: shared memory images), not one made by a renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(w->window_)) {
            *error = SdlError("no display: the window has no surface to draw on");
            return nullptr;
        }
        w->rendererDescription_ = "software: the scaler into the window's surface" +
                                  (why.empty() ? "" : " (" + why + ")");
    }
    w->scale_ = settings.scale;
    w->shown_ = std::make_unique<DisplaySnapshot>();
    std::memset(w->shown_.get(), 0, sizeof(DisplaySnapshot));  // display off: black
    w->taken_ = std::make_unique<DisplaySnapshot>();
    w->lastCreditTicks_ = static_cast<std::uint64_t>(machine::MonotonicNanos());
    w->Draw();
    return w;
}

// Goes in reverse order of creation, since the texture belongs to the renderer and the renderer to
// the window. Any of them may be null after an Open that gave up early.
Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Paint(std::uint32_t* pixels, int width, int height, int stride) {
    ScaleDisplay(*shown_, scale_, pixels, width, height, stride);
    const PictureArea area = PlacePicture(*shown_, scale_, width, height);
    if (info_) DrawInfoPanel(*info_, *shown_, area, pixels, stride);
    if (overlay_) DrawTimelineBar(*overlay_, area, pixels, stride);
}

bool Window::PresentAllowed() {
    // With vsync, at most one present a refresh on average, so that presents never queue up
    // behind the display and hold up the caller (a 60 Hz display drops one retrace in seven).
    if (!vsync_) return true;
    const std::uint64_t now = static_cast<std::uint64_t>(machine::MonotonicNanos());
    presentCredit_ = std::min(
        2.0, presentCredit_ + static_cast<double>(now - lastCreditTicks_) * 1e-9 * refreshHz_);
    lastCreditTicks_ = now;
    if (presentCredit_ < 1) return false;
    presentCredit_ -= 1;
    return true;
}

void Window::Draw() {
    if (renderer_) {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        if (width <= 0 || height <= 0) return;
        if (!texture_ || width != textureWidth_ || height != textureHeight_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
            if (!texture_) return;
            textureWidth_ = width;
            textureHeight_ = height;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        Paint(static_cast<std::uint32_t*>(pixels), width, height, pitch / 4);
        SDL_UnlockTexture(texture_);
        SDL_RenderSetViewport(renderer_, nullptr);  // the whole output, as it is now
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        const std::int64_t start = machine::MonotonicNanos();
        SDL_RenderPresent(renderer_);
        // A display that keeps present after present waiting for most of a refresh, however
        // seldom they come, gets no vsync.
        if (vsync_) {
            slowPresents_ = machine::MonotonicNanos() - start > 12'000'000 ? slowPresents_ + 1 : 0;
            if (slowPresents_ >= 30 && SDL_RenderSetVSync(renderer_, 0) == 0) vsync_ = false;
        }
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const SDL_PixelFormat* f = surface->format;
        const bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u &&
                            f->Bmask == 0xFFu;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        if (direct) {
            Paint(static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                  surface->pitch / 4);
        } else {
            converted_.resize(static_cast<std::size_t>(surface->w) * surface->h);
            Paint(converted_.data(), surface->w, surface->h, surface->w);
            SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, converted_.data(),
                              surface->w * 4, f->format, surface->pixels, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
    }
    ++presents_;
    behind_ = false;
    redraw_ = false;
}

void Window::Show(const DisplaySnapshot& snapshot, const show::BarModel* overlay,
                  const InfoPanel* info) {
    const bool sameOverlay = overlay ? overlay_ && *overlay_ == *overlay : !overlay_;
    const bool sameInfo = info ? info_ && *info_ == *info : !info_;
    if (!sameOverlay || !sameInfo || !SamePicture(*shown_, snapshot)) {
        std::memcpy(shown_.get(), &snapshot, sizeof snapshot);
        if (overlay)
            overlay_ = *overlay;
        else
            overlay_.reset();
        if (info)
            info_ = *info;
        else
            info_.reset();
        behind_ = true;
    }
    if ((behind_ || redraw_) && PresentAllowed()) Draw();
}

void Window::Present(const machine::SharedState& state) {
    TakeSnapshot(state, taken_.get());
    // The null overlay also removes a bar left by an earlier Show.
    Show(*taken_, nullptr);
}

void Window::Say(const std::string& text, std::uint64_t millis) {
    const std::string title = std::string(kTitle) + ": " + text;
    SDL_SetWindowTitle(window_, title.c_str());
    titleUntil_ = SDL_GetTicks64() + millis;
}

void Window::SetScale(ScaleMode mode) {
    scale_ = mode;
    // Nothing is drawn here. The next Show or Poll does it, under the same present limit.
    redraw_ = true;
}

bool PollResult::Has(HostAction action) const {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

void Window::CycleScale() {
    SetScale(NextScaleMode(scale_));
    Say(std::string(ScaleModeName(scale_)), kTitleMillis);
}

PollResult Window::Poll() {
    PollResult result;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                result.actions.push_back(HostAction::Quit);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        result.actions.push_back(HostAction::Quit);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        redraw_ = true;
                        // Some OpenGL drivers (Mesa's software ones) learn of a new size only when
                        // they present: the first picture after it may be drawn at the old one.
                        if (renderer_) settleDraws_ = 2;
                        break;
                    case SDL_WINDOWEVENT_LEAVE:
                        result.pointer.push_back({PointerEvent::Leave});
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEMOTION: {
                PointerEvent e{PointerEvent::Move};
                PointerAt(event.motion.x, event.motion.y, &e.x, &e.y);
                result.pointer.push_back(e);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.button != SDL_BUTTON_LEFT) break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                PointerEvent e{down ? PointerEvent::Press : PointerEvent::Release};
                PointerAt(event.button.x, event.button.y, &e.x, &e.y);
                result.pointer.push_back(e);
                if (down && event.button.clicks >= 2 && event.button.clicks % 2 == 0) {
                    e.kind = PointerEvent::DoubleClick;
                    result.pointer.push_back(e);
                }
                break;
            }
            case SDL_MOUSEWHEEL: {
                // One event a notch, "natural" scrolling turned back to the wheel's own sense.
                int notches = event.wheel.y;
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                PointerEvent e{notches > 0 ? PointerEvent::WheelUp : PointerEvent::WheelDown};
                PointerAt(event.wheel.mouseX, event.wheel.mouseY, &e.x, &e.y);
                for (int i = 0; i < std::abs(notches); ++i) result.pointer.push_back(e);
                break;
            }
            case SDL_KEYDOWN: {
                const SDL_Scancode key = event.key.keysym.scancode;
                const std::uint16_t mod = event.key.keysym.mod;
                if (const WindowKey* hostKey = FindWindowKey(key, mod)) {
                    if (hostKey->repeats || event.key.repeat == 0)
                        result.actions.push_back(hostKey->action);
                } else if (auto code = BiosKeyCode(key, mod)) {
                    result.keys.push_back(*code);
                }
                break;
            }
            default:
                break;
        }
    }
    if (titleUntil_ != 0 && SDL_GetTicks64() >= titleUntil_) {
        SDL_SetWindowTitle(window_, kTitle);
        titleUntil_ = 0;
    }
    if (settleDraws_ > 0 && !redraw_) {
        --settleDraws_;
        redraw_ = true;
    }
    if ((redraw_ || behind_) && PresentAllowed()) Draw();
    return result;
}

void Window::PointerAt(int windowX, int windowY, int* x, int* y) const {
    // Window coordinates to the output's device pixels (they differ on a high-density screen).
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    OutputSize(&ow, &oh);
    *x = ww > 0 ? static_cast<int>(static_cast<std::int64_t>(windowX) * ow / ww) : windowX;
    *y = wh > 0 ? static_cast<int>(static_cast<std::int64_t>(windowY) * oh / wh) : windowY;
}

void Window::ShowPointer(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

PictureArea Window::ShownArea() const {
    int width = 0, height = 0;
    OutputSize(&width, &height);
    return PlacePicture(*shown_, scale_, width, height);
}

void Window::FitDesktop(bool sizeAsked) {
    const SDL_Rect usable = UsableArea(window_);
    const WindowFrame frame = FrameOf(window_, kFrameWaitMillis);
    const SDL_Rect room{usable.x + frame.left, usable.y + frame.top,
                        std::max(1, usable.w - frame.left - frame.right),
                        std::max(1, usable.h - frame.top - frame.bottom)};
    int asked = 0, askedHeight = 0;
    SDL_GetWindowSize(window_, &asked, &askedHeight);
    int width = asked, height = askedHeight;
    if (sizeAsked) {
        FitSize(room, &width, &height);
        if (width != asked || height != askedHeight)
            std::fprintf(stderr,
                         "ZORVEN: --window-size %dx%d does not fit on the desktop (%dx%d inside "
                         "the window's frame): the window opens at %dx%d\n",
                         asked, askedHeight, room.w, room.h, width, height);
    } else {
        DefaultSize(room, &width, &height);
    }
    if (width != asked || height != askedHeight) SDL_SetWindowSize(window_, width, height);
    // The frame centred in the usable area. Window managers place the frame where a window asks
    // to be (the hints' north-west gravity); with none the window is its own frame.
    SDL_SetWindowPosition(window_, usable.x + std::max(0, (room.w - width) / 2),
                          usable.y + std::max(0, (room.h - height) / 2));
}

void Window::SetFullscreen(bool on) {
    if (on == IsFullscreen()) return;
    if (on && !CarriesOutFullscreen(window_)) {
        // No one to carry out the request: the window covers the display itself, and SDL keeps
        // the size the X window really has.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        coversDisplay_ = true;
    } else if (!on && coversDisplay_) {
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        coversDisplay_ = false;
    } else {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    redraw_ = true;
    if (renderer_) settleDraws_ = 2;
}

void Window::ToggleFullscreen() {
    SetFullscreen(!IsFullscreen());
}

bool Window::IsFullscreen() const {
    return coversDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                 SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::OutputSize(int* width, int* height) const {
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, width, height);
    else
        SDL_GetWindowSizeInPixels(window_, width, height);
}

std::vector<std::uint32_t> Window::ReadBack(int* width, int* height) {
    std::vector<std::uint32_t> image;
    if (renderer_) {
        // Presenting first lets a driver that learns of a new size only when it presents catch up.
        Draw();
        SDL_GetRendererOutputSize(renderer_, width, height);
        image.resize(static_cast<std::size_t>(*width) * *height);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, image.data(),
                                 *width * 4) != 0)
            image.clear();
        return image;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return image;
    *width = surface->w;
    *height = surface->h;
    image.resize(static_cast<std::size_t>(*width) * *height);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    SDL_ConvertPixels(*width, *height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, image.data(), *width * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    for (auto& p : image) p |= 0xFF000000u;
    return image;
}

}  // namespace host
