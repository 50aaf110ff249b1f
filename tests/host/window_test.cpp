// The window on a real X server: Xvfb, started here on a display number it picks itself.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(FitContent, LargestCentred43AreaWithEvenScanLinesWhereCheap) {
    struct Case {
        int outW, outH;
        host::ContentArea area;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {100, 0, 800, 600}},      // bars left and right
        {800, 800, {0, 100, 800, 600}},       // bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},   // 2 lines each would lose a quarter: no snap
        {1100, 850, {16, 25, 1067, 800}},     // 825 rows snap to 800, 2 per scan line
        {1600, 1200, {0, 0, 1600, 1200}},     // 3 per scan line, 5 per mode 13h pixel
    };
    for (const Case& c : cases) {
        const host::ContentArea a = host::FitContent(c.outW, c.outH);
        EXPECT_EQ(a.x, c.area.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.y, c.area.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.width, c.area.width) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.height, c.area.height) << c.outW << "x" << c.outH;
    }
}

TEST(Window, OpenFailsCleanlyWithoutADisplay) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    EXPECT_EQ(host::Window::Open(&error), nullptr);
    EXPECT_FALSE(error.empty());
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// One Xvfb for the tests of a process, stopped when they are done.
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server takes the first free display number and writes it to fd;
        // -noreset: it does not restart (and refuse connections) each time its last client goes.
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp", "-noreset", nullptr};
        xvfb_ = fork();
        ASSERT_GE(xvfb_, 0);
        if (xvfb_ == 0) {
            // The server goes with this test program, even when the program crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(XVFB_PATH, const_cast<char**>(argv));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << XVFB_PATH << " did not start (is the package xvfb installed?)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    static void TearDownTestSuite() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
            xvfb_ = 0;
        }
    }

    void SetUp() override {
        std::string error;
        window = host::Window::Open(&error);
        ASSERT_NE(window, nullptr) << error;
        // Four quarters: red, green over blue, white.
        state->videoMode = machine::kModeGraphics;
        state->displayEnabled = 1;
        state->crtcMaxScanLine = 1;
        const std::uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) state->dac.reg[i + 1][c] = colours[i][c];
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) state->video[y * 320 + x] = 1 + (x >= 160) + 2 * (y >= 100);
    }

    // Pumps events until the window's output has the given size; the keys seen are dropped.
    bool WaitForOutputSize(int width, int height) {
        for (int tries = 0; tries < 300; ++tries) {
            window->Poll();
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(SDL_GetRenderer(window->Handle()), &w, &h);
            if (w == width && h == height) return true;
            SDL_Delay(10);
        }
        return false;
    }

    // Checks the picture read back: black outside `area`, the four quarters inside it.
    void ExpectPicture(const host::ContentArea& area) {
        window->Present(*state);
        int w = 0, h = 0;
        const auto pixels = window->ReadBack(&w, &h);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h);
        auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x] | 0xFF000000u; };
        // The content's edges: the first and last non-black column and row through its middle.
        const int midX = area.x + area.width / 2 - area.width / 4, midY = area.y + area.height / 4;
        int left = 0, right = w - 1, top = 0, bottom = h - 1;
        while (left < w && at(left, midY) == 0xFF000000u) ++left;
        while (right >= 0 && at(right, midY) == 0xFF000000u) --right;
        while (top < h && at(midX, top) == 0xFF000000u) ++top;
        while (bottom >= 0 && at(midX, bottom) == 0xFF000000u) --bottom;
        EXPECT_EQ(left, area.x);
        EXPECT_EQ(right, area.x + area.width - 1);
        EXPECT_EQ(top, area.y);
        EXPECT_EQ(bottom, area.y + area.height - 1);
        // 4:3 within a pixel.
        EXPECT_NEAR((right - left + 1) * 3.0, (bottom - top + 1) * 4.0, 4.0);
        const int qx[2] = {area.x + area.width / 4, area.x + 3 * area.width / 4};
        const int qy[2] = {area.y + area.height / 4, area.y + 3 * area.height / 4};
        EXPECT_EQ(at(qx[0], qy[0]), 0xFFFF0000u);
        EXPECT_EQ(at(qx[1], qy[0]), 0xFF00FF00u);
        EXPECT_EQ(at(qx[0], qy[1]), 0xFF0000FFu);
        EXPECT_EQ(at(qx[1], qy[1]), 0xFFFFFFFFu);
        // The quarters meet exactly in the middle of the area.
        EXPECT_EQ(at(area.x + area.width / 2 - 1, qy[0]), 0xFFFF0000u);
        EXPECT_EQ(at(area.x + area.width / 2 + 1, qy[0]), 0xFF00FF00u);
        EXPECT_EQ(at(qx[0], area.y + area.height / 2 - 1), 0xFFFF0000u);
        EXPECT_EQ(at(qx[0], area.y + area.height / 2 + 1), 0xFF0000FFu);
    }

    void PushKey(SDL_Scancode key, std::uint16_t mod, Uint32 type = SDL_KEYDOWN) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window->Handle());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static pid_t xvfb_;
    std::unique_ptr<host::Window> window;
    std::unique_ptr<machine::SharedState> state = std::make_unique<machine::SharedState>();
};

pid_t WindowTest::xvfb_ = 0;

TEST_F(WindowTest, ShowsTheDisplayAt43LetterboxedAsTheWindowIsResized) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window->Handle(), &w, &h);
    EXPECT_EQ(w * 3, h * 4) << "default size " << w << "x" << h;
    EXPECT_TRUE(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_RESIZABLE);

    struct Case {
        int width, height;
        host::ContentArea area;
    } cases[] = {
        {1000, 600, {100, 0, 800, 600}},
        {800, 800, {0, 100, 800, 600}},
        {640, 480, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        SDL_SetWindowSize(window->Handle(), c.width, c.height);
        ASSERT_TRUE(WaitForOutputSize(c.width, c.height));
        ExpectPicture(c.area);
    }
}

TEST_F(WindowTest, KeysBecomeBiosCodesAndTheHostKeepsItsOwn) {
    PushKey(SDL_SCANCODE_A, KMOD_NONE);
    PushKey(SDL_SCANCODE_A, KMOD_NONE, SDL_KEYUP);  // releases give nothing
    PushKey(SDL_SCANCODE_A, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_RETURN, KMOD_NONE);
    PushKey(SDL_SCANCODE_ESCAPE, KMOD_NONE);
    PushKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);  // a modifier alone gives nothing
    PushKey(SDL_SCANCODE_UP, KMOD_NONE);
    PushKey(SDL_SCANCODE_F1, KMOD_NONE);
    PushKey(SDL_SCANCODE_SPACE, KMOD_NONE);
    host::PollResult result = window->Poll();
    EXPECT_FALSE(result.quit);
    EXPECT_EQ(result.keys, (std::vector<std::uint16_t>{0x1E61, 0x1E41, 0x1C0D, 0x011B, 0x4800, 0x3B00, 0x3920}));

    PushKey(SDL_SCANCODE_Q, KMOD_NONE);
    PushKey(SDL_SCANCODE_Q, KMOD_LCTRL);
    result = window->Poll();
    EXPECT_TRUE(result.quit);
    EXPECT_EQ(result.keys, (std::vector<std::uint16_t>{0x1071}));  // Ctrl+Q stays with the host
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullscreen) {
    // Xvfb runs no window manager to carry out a fullscreen request, so the X window itself
    // keeps its size; SDL's software renderer draws into a surface of the size SDL gives the
    // window, which shows the fullscreen layout.
    window.reset();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    std::string error;
    window = host::Window::Open(&error);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_FALSE(window->IsFullscreen());

    PushKey(SDL_SCANCODE_F11, KMOD_NONE);
    host::PollResult result = window->Poll();
    EXPECT_TRUE(result.keys.empty());
    EXPECT_TRUE(window->IsFullscreen());
    EXPECT_EQ(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The whole 1280 x 1024 screen: 960 rows of picture, 32 black rows above and below.
    ASSERT_TRUE(WaitForOutputSize(1280, 1024));
    ExpectPicture({0, 32, 1280, 960});

    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    result = window->Poll();
    EXPECT_TRUE(result.keys.empty());
    EXPECT_FALSE(window->IsFullscreen());
    EXPECT_EQ(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(WindowTest, ClosingTheWindowQuits) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window->Handle());
    SDL_PushEvent(&event);
    EXPECT_TRUE(window->Poll().quit);
    event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    EXPECT_TRUE(window->Poll().quit);
    EXPECT_FALSE(window->Poll().quit);
}

}  // namespace
