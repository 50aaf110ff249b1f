// The window that shows the machine to a person: the display at 4:3 through the scalers,
// resizable, with a fullscreen toggle and the timeline bar, and the keyboard turned into BIOS
// key codes and the host's own commands.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/renderer_choice.h"
#include "host/scaler.h"
#include "host/timeline_bar.h"
#include "host/window_keys.h"
#include "machine/state.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

struct WindowSettings {
    RendererChoice renderer = RendererChoice::Auto;
    ScaleMode scale = ScaleMode::Sharp;
    bool fullscreen = false;
    // The first size, fitted (its proportions kept, with a message) where it and the window's
    // frame do not fit in the desktop's usable area; 0: the largest whole multiple of 320 x 240
    // up to 1600 x 1200 that fits there with the frame.
    int width = 0, height = 0;
};

// What the mouse did in the window, where the pointer was: device pixels of the output, as
// the picture and the bar are laid out.
struct PointerEvent {
    enum Kind {
        Move,         // the pointer moved (with the left button held or not)
        Press,        // the left button went down
        Release,      // and up again
        DoubleClick,  // the left button's second press in a quick pair (after its Press); a
                      // third and fourth press in the same run make the next pair
        WheelUp,      // the wheel turned one notch away from the person
        WheelDown,    // and towards
        Leave,        // the pointer left the window
    } kind = Move;
    int x = 0, y = 0;
    bool operator==(const PointerEvent&) const = default;
};

struct PollResult {
    std::vector<HostAction> actions;    // the host's keys (window_keys.h) and closing the window
    std::vector<std::uint16_t> keys;    // BIOS key codes of every other press, oldest first
    std::vector<PointerEvent> pointer;  // the mouse, oldest first
    bool Has(HostAction action) const;
};

class Window {
  public:
    // Opens the window; nullptr with a one-line reason in *error when there is no display to
    // open it on. SDL's offscreen and dummy drivers, and drivers with no screen, are no display.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error);
    static std::unique_ptr<Window> Open(std::string* error) {
        return Open(WindowSettings{}, error);
    }
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Puts what `snapshot` shows on the screen, with the timeline bar over it unless `overlay`
    // is null, and the information panel unless `info` is. Does nothing when that is what the
    // screen shows already and the window needs no redraw; never waits for the display for
    // longer than a refresh.
    void Show(const DisplaySnapshot& snapshot, const show::BarModel* overlay,
              const InfoPanel* info = nullptr);
    // Takes a snapshot of the machine and shows it without the bar.
    void Present(const machine::SharedState& state);

    // Handles the pending window and keyboard events, and redraws when the window asks for it.
    // The host's keys (window_keys.h) and closing the window come back as actions, a held key
    // again only where its row repeats; every other key press (auto-repeat included) comes back
    // as its BIOS code for the key buffer.
    PollResult Poll();

    // Shows or hides the mouse pointer over the window.
    void ShowPointer(bool shown);
    // Where the picture lies in the output as it is drawn now (the bar lies over its bottom).
    PictureArea ShownArea() const;

    // Full screen on the window's display and back to the window as it was. Where no window
    // manager carries out SDL's request (X11 without one), the window covers the display itself.
    void ToggleFullscreen();
    void SetFullscreen(bool on);
    // The next scaler, its name in the title for 2 s.
    void CycleScale();
    // "Zorven: `text`" in the title for `millis` ms, then the plain title again.
    void Say(const std::string& text, std::uint64_t millis);
    bool IsFullscreen() const;
    ScaleMode Scale() const { return scale_; }
    void SetScale(ScaleMode mode);

    // Which path draws: the accelerated renderer or the window's surface, and why.
    bool Accelerated() const { return renderer_ != nullptr; }
    const std::string& RendererDescription() const { return rendererDescription_; }
    // How many times a picture was put on the screen.
    std::int64_t PresentCount() const { return presents_; }

    // The size of what is drawn, in device pixels.
    void OutputSize(int* width, int* height) const;
    // The window's content as last shown, 0xAARRGGBB, *width x *height device pixels
    // (screenshots, tests).
    std::vector<std::uint32_t> ReadBack(int* width, int* height);

    // The SDL window itself (title, icon, size).
    SDL_Window* Handle() const { return window_; }

  private:
    Window() = default;
    bool OpenRenderer(bool accelerated, std::string* error);
    void Paint(std::uint32_t* pixels, int width, int height, int stride);
    void Draw();
    bool PresentAllowed();
    void PointerAt(int windowX, int windowY, int* x, int* y) const;
    // The window and its frame inside the desktop's usable area.
    void FitDesktop(bool sizeAsked);
    void ShowTitle();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    std::string rendererDescription_;
    ScaleMode scale_ = ScaleMode::Sharp;
    std::unique_ptr<DisplaySnapshot> shown_;  // what the screen shows
    std::unique_ptr<DisplaySnapshot> taken_;  // Present's snapshot
    std::optional<show::BarModel> overlay_;   // the bar over it
    std::optional<InfoPanel> info_;           // the information panel over it
    std::vector<std::uint32_t> converted_;    // for window surfaces of another pixel format
    bool redraw_ = false;                     // the window asked for its content again
    bool behind_ = false;                     // the screen is behind shown_: a present had to wait
    int settleDraws_ = 0;                     // redraws still to come after a change of size
    bool vsync_ = false;
    double refreshHz_ = 60;
    double presentCredit_ = 1;
    std::uint64_t lastCreditTicks_ = 0;
    int slowPresents_ = 0;
    std::uint64_t titleUntil_ = 0;
    std::int64_t presents_ = 0;
    bool coversDisplay_ = false;  // full screen done by the window itself
    PictureArea windowed_{};      // where it was before
};

}  // namespace host
