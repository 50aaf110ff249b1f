// The SDL window: a streaming texture of the display, scaled nearest-neighbour into a 4:3 area.
#include "host/window.h"

#include <SDL.h>

#include <algorithm>

#include "host/keyboard.h"

namespace host {

ContentArea FitContent(int outputWidth, int outputHeight) {
    // 640 x 400 shown at 4:3: scan lines are 1.2 times as tall as a device pixel is wide.
    int height = std::min(outputHeight, outputWidth * 3 / 4);
    const int linesEach = height / kDisplayHeight;
    if (linesEach >= 1 && linesEach * kDisplayHeight * 8 >= height * 7) height = linesEach * kDisplayHeight;
    const int width = std::min(outputWidth, (height * 8 + 3) / 6);  // height * 4 / 3, rounded
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

namespace {

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// The largest of a few sharp 4:3 sizes that fits on the desktop.
void DefaultSize(int* width, int* height) {
    SDL_Rect usable{0, 0, 640, 480};
    SDL_GetDisplayUsableBounds(0, &usable);
    for (int h : {960, 720, 480}) {
        *width = h * 4 / 3;
        *height = h;
        if (*width <= usable.w && *height <= usable.h) return;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Open(std::string* error) {
    // The launcher keeps its own signal handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SdlError("cannot open a display");
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    int width = 0, height = 0;
    DefaultSize(&width, &height);
    w->window_ = SDL_CreateWindow("Zorven", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        *error = SdlError("cannot create the window");
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, 320, 240);
    SDL_StopTextInput();  // key presses only: no input method in between
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        *error = SdlError("cannot create a renderer");
        return nullptr;
    }
    w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kDisplayWidth, kDisplayHeight);
    if (!w->texture_) {
        *error = SdlError("cannot create the display texture");
        return nullptr;
    }
    SDL_SetTextureScaleMode(w->texture_, SDL_ScaleModeNearest);
    w->snapshot_ = std::make_unique<DisplaySnapshot>();
    w->pixels_.assign(kDisplayPixels, 0xFF000000u);
    SDL_UpdateTexture(w->texture_, nullptr, w->pixels_.data(), kDisplayWidth * 4);
    w->Draw();
    SDL_RenderPresent(w->renderer_);
    return w;
}

Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Draw() {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const ContentArea area = FitContent(outputWidth, outputHeight);
    const SDL_Rect dst{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
}

void Window::Present(const machine::SharedState& state) {
    TakeSnapshot(state, snapshot_.get());
    Render(*snapshot_, std::span<std::uint32_t, kDisplayPixels>(pixels_.data(), kDisplayPixels));
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kDisplayWidth * 4);
    Draw();
    SDL_RenderPresent(renderer_);
}

PollResult Window::Poll() {
    PollResult result;
    SDL_Event event;
    bool redraw = false;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            result.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) result.quit = true;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw = true;
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode key = event.key.keysym.scancode;
            const std::uint16_t mod = event.key.keysym.mod;
            if (key == SDL_SCANCODE_Q && (mod & KMOD_CTRL) && !(mod & KMOD_ALT)) {
                result.quit = true;
            } else if (key == SDL_SCANCODE_F11 ||
                       ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT))) {
                if (!event.key.repeat) ToggleFullscreen();
            } else if (key == SDL_SCANCODE_F12 && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
                if (!event.key.repeat) result.screenshot = true;
            } else if (auto code = BiosKeyCode(key, mod)) {
                result.keys.push_back(*code);
            }
            break;
        }
        default:
            break;
        }
    }
    if (redraw) {
        Draw();
        SDL_RenderPresent(renderer_);
    }
    return result;
}

void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(window_, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::IsFullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

std::vector<std::uint32_t> Window::ReadBack(int* width, int* height) {
    SDL_GetRendererOutputSize(renderer_, width, height);
    std::vector<std::uint32_t> image(static_cast<std::size_t>(*width) * *height);
    Draw();
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, image.data(), *width * 4) != 0)
        image.clear();
    return image;
}

}  // namespace host
