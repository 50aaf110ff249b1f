// The window that shows the machine to a person: the display at 4:3, sharp, resizable, with a
// fullscreen toggle, and the keyboard turned into BIOS key codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/display.h"
#include "machine/state.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

struct ContentArea {
    int x, y, width, height;
};

// Where the 640 x 400 picture goes in an output of the given size: the largest 4:3 area that
// fits, centred, black bars around it. Its height snaps down to a whole number of device rows
// per scan line when that costs at most an eighth of the height, so scan lines stay even.
ContentArea FitContent(int outputWidth, int outputHeight);

struct PollResult {
    bool quit = false;                 // window closed or Ctrl+Q
    bool screenshot = false;           // F12: save what the screen shows
    std::vector<std::uint16_t> keys;   // BIOS key codes of the presses, oldest first
};

class Window {
public:
    // Opens the window; nullptr with a message in *error when there is no display to open it on.
    static std::unique_ptr<Window> Open(std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws what the display shows now and puts it on the screen.
    void Present(const machine::SharedState& state);

    // Handles the pending window and keyboard events. Ctrl+Q and closing the window ask to
    // quit; F11 and Alt+Enter switch fullscreen. These stay with the host; every other key
    // press (auto-repeat included) comes back as its BIOS code for the key buffer.
    PollResult Poll();

    void ToggleFullscreen();
    bool IsFullscreen() const;

    // The window's content as last presented, 0xAARRGGBB, *width x *height output pixels
    // (screenshots, tests).
    std::vector<std::uint32_t> ReadBack(int* width, int* height);

    // The SDL window itself (title, icon, size).
    SDL_Window* Handle() const { return window_; }

private:
    Window() = default;
    void Draw();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<DisplaySnapshot> snapshot_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace host
