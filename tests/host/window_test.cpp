// The window on a real X server: Xvfb, started here on a display number it picks itself.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/renderer_probe.h"
// After gtest: X11's headers define None, Bool and friends as macros.
#include <SDL_syswm.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace {

TEST(Area43, LargestCentred43AreaWithEvenScanLinesWhereCheap) {
    struct Case {
        int outW, outH;
        host::PictureArea area;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {100, 0, 800, 600}},     // bars left and right
        {800, 800, {0, 100, 800, 600}},      // bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // 2 lines each would lose a quarter: no snap
        {1100, 850, {16, 25, 1067, 800}},    // 825 rows snap to 800, 2 per scan line
        {1600, 1200, {0, 0, 1600, 1200}},    // 3 per scan line, 5 per mode 13h pixel
    };
    for (const Case& c : cases) {
        const host::PictureArea a = host::Area43(c.outW, c.outH, true);
        EXPECT_EQ(a.x, c.area.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.y, c.area.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.width, c.area.width) << c.outW << "x" << c.outH;
        EXPECT_EQ(a.height, c.area.height) << c.outW << "x" << c.outH;
    }
}

TEST(Window, OpenFailsCleanlyWithoutADisplay) {
    const char* display = std::getenv("DISPLAY");
    // Copied before the environment changes, since the pointer from getenv may not outlive
    // unsetenv or setenv.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // Naming the driver keeps SDL from trying others, such as Wayland, that could open without
    // DISPLAY.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string error;
    EXPECT_EQ(host::Window::Open(&error), nullptr);
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    // Put back only if it was set, so that an unset DISPLAY does not turn into an empty one.
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST(Window, OpenRefusesDriversThatShowNothing) {
    // SDL's offscreen and dummy drivers open windows that no one sees: no display.
    for (const char* driver : {"offscreen", "dummy"}) {
        // The last argument, 1, overwrites the value left by the test before or by the previous
        // round.
        setenv("SDL_VIDEODRIVER", driver, 1);
        std::string error;
        EXPECT_EQ(host::Window::Open(&error), nullptr) << driver;
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        // The message has to name the driver too, so that the user can see which setting is the
        // cause.
        EXPECT_NE(error.find(driver), std::string::npos) << error;
    }
    unsetenv("SDL_VIDEODRIVER");
}

TEST(Window, SoftwareRasterisersAreKnownByTheirOpenGLName) {
    EXPECT_TRUE(host::IsSoftwareRasteriser("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(host::IsSoftwareRasteriser("softpipe"));
    EXPECT_TRUE(host::IsSoftwareRasteriser("Mesa X11 swrast"));
    EXPECT_TRUE(host::IsSoftwareRasteriser("Software Rasterizer"));
    EXPECT_FALSE(host::IsSoftwareRasteriser("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(host::IsSoftwareRasteriser("NVIDIA GeForce GTX 1060/PCIe/SSE2"));
    EXPECT_FALSE(
        host::IsSoftwareRasteriser("AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)"));
}

// An X server of its own (Xvfb, on the display number it picks) with a screen of `screen`
// (WxHxD): DISPLAY names it. Its process id, 0 when it did not start.
pid_t StartXvfb(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server takes the first free display number and writes it to fd;
    // -noreset: it does not restart (and refuse connections) each time its last client goes.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                          screen, "-nolisten",  "tcp",      "-noreset", nullptr};
    const pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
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
    if (number.empty()) return 0;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return pid;
}

// SIGTERM, and SIGKILL a second later: the server may only notice SIGTERM when its wait for
// clients next returns (minutes later).
void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10'000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// One Xvfb for the tests of a process, with no window manager, stopped when they are done.
class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb_ = StartXvfb("1280x1024x24");
        ASSERT_NE(xvfb_, 0) << XVFB_PATH << " did not start (is the package xvfb installed?)";
    }
    static void TearDownTestSuite() {
        Stop(xvfb_);
        xvfb_ = 0;
    }

    void SetUp() override {
        Open({});
        // Four quarters: red, green over blue, white.
        state->pc.videoMode = machine::kModeGraphics;
        state->pc.displayEnabled = 1;
        state->pc.crtcMaxScanLine = 1;
        const std::uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) state->pc.dac.reg[i + 1][c] = colours[i][c];
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                state->pc.video[y * 320 + x] = 1 + (x >= 160) + 2 * (y >= 100);
    }

    void Open(const host::WindowSettings& settings) {
        // The old window goes before the new one is made, so a test that reopens with other
        // settings has one window at a time.
        window.reset();
        std::string error;
        window = host::Window::Open(settings, &error);
        ASSERT_NE(window, nullptr) << error;
    }

    // Pumps events until the window's output has the given size; the keys seen are dropped.
    bool WaitForOutputSize(int width, int height) {
        // 300 rounds with a 10 ms pause give the X server at least 3 seconds to carry out the
        // resize; Poll takes in the events that report it.
        for (int tries = 0; tries < 300; ++tries) {
            window->Poll();
            int w = 0, h = 0;
            window->OutputSize(&w, &h);
            if (w == width && h == height) return true;
            SDL_Delay(10);
        }
        return false;
    }

    // Checks the picture read back: black outside `area`, the four quarters inside it.
    void ExpectPicture(const host::PictureArea& area) {
        window->Present(*state);
        int w = 0, h = 0;
        const auto pixels = window->ReadBack(&w, &h);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w) * h);
        auto at = [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y) * w + x] | 0xFF000000u;
        };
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

    void PushKey(SDL_Scancode key, std::uint16_t mod, Uint32 type = SDL_KEYDOWN,
                 bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window->Handle());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // What the X server shows in the window, read with ImageMagick's import: 0xFFRRGGBB.
    struct Screen {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        std::uint32_t At(int x, int y) const {
            return pixels[static_cast<std::size_t>(y) * width + x];
        }
    };
    Screen Capture() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(window->Handle(), &info)) << SDL_GetError();
        const std::string path =
            testing::TempDir() + "window_capture_" + std::to_string(getpid()) + ".rgb";
        Screen screen;
        window->OutputSize(&screen.width, &screen.height);
        const std::string command = "import -window " + std::to_string(info.info.x11.window) +
                                    " -depth 8 rgb:" + path + " 2>&1";
        // The server may not have the last image yet: the capture is taken again until two agree.
        std::vector<char> bytes, last;
        for (int tries = 0; tries < 20; ++tries) {
            window->Poll();
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!bytes.empty() && bytes == last) break;
            last = bytes;
            SDL_Delay(50);
        }
        std::remove(path.c_str());
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(screen.width) * screen.height * 3);
        screen.pixels.resize(bytes.size() / 3);
        for (std::size_t i = 0; i < screen.pixels.size(); ++i)
            screen.pixels[i] =
                0xFF000000u |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3 * i])) << 16 |
                static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3 * i + 1])) << 8 |
                static_cast<std::uint8_t>(bytes[3 * i + 2]);
        return screen;
    }

    // A mode 13h picture in which every pixel differs from the four around it.
    std::unique_ptr<host::DisplaySnapshot> Busy() {
        auto s = std::make_unique<host::DisplaySnapshot>();
        std::memset(s.get(), 0, sizeof *s);
        s->videoMode = machine::kModeGraphics;
        s->displayEnabled = true;
        s->crtcMaxScanLine = 1;
        for (int i = 0; i < 256; ++i) {
            s->dac[i][0] = static_cast<std::uint8_t>(i & 63);
            s->dac[i][1] = static_cast<std::uint8_t>((i >> 6) * 21);
            s->dac[i][2] = static_cast<std::uint8_t>(63 - (i & 63));
        }
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                s->video[y * 320 + x] = static_cast<std::uint8_t>(x * 7 + y * 13);
        return s;
    }

    // Where the X server has the window: its content's size and the rectangle of its outermost
    // window (the window manager's frame, or the window itself without one) on the screen.
    struct Placement {
        int width = 0, height = 0;
        host::PictureArea outer{};
    };
    Placement Placed() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        Placement p;
        if (!SDL_GetWindowWMInfo(window->Handle(), &info)) return p;
        Display* display = info.info.x11.display;
        XSync(display, 0);
        XWindowAttributes a;
        XGetWindowAttributes(display, info.info.x11.window, &a);
        p.width = a.width;
        p.height = a.height;
        ::Window w = info.info.x11.window, root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        for (;;) {
            if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            w = parent;
        }
        XGetWindowAttributes(display, w, &a);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
        p.outer = {x - a.border_width, y - a.border_width, a.width + 2 * a.border_width,
                   a.height + 2 * a.border_width};
        return p;
    }
    // Pumps events until the X server has the window's content at `width` x `height`.
    bool WaitForPlacedSize(int width, int height) {
        for (int tries = 0; tries < 500; ++tries) {
            window->Poll();
            const Placement p = Placed();
            if (p.width == width && p.height == height) return true;
            SDL_Delay(10);
        }
        return false;
    }

    // What the screen shows of `snapshot` at `width` x `height` is what the headless scaler
    // makes of it, pixel for pixel.
    void ExpectOnScreen(const host::DisplaySnapshot& snapshot, int width, int height) {
        const Screen screen = Capture();
        ASSERT_EQ(screen.width, width);
        ASSERT_EQ(screen.height, height);
        ASSERT_EQ(screen.pixels.size(), static_cast<std::size_t>(width) * height);
        std::vector<std::uint32_t> want(screen.pixels.size());
        host::ScaleDisplay(snapshot, window->Scale(), want.data(), width, height, width);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (screen.At(x, y) != want[static_cast<std::size_t>(y) * width + x] && ++wrong < 5)
                    ADD_FAILURE() << "at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }

    // Shared by the whole suite; above 0 only while there is a server to stop.
    static pid_t xvfb_;
    // Goes with the fixture after each test, and so before the server is stopped at the end of the
    // suite.
    std::unique_ptr<host::Window> window;
    std::unique_ptr<machine::SharedState> state = std::make_unique<machine::SharedState>();
};

pid_t WindowTest::xvfb_ = 0;

constexpr host::RendererChoice kRenderers[] = {host::RendererChoice::Software,
                                               host::RendererChoice::Gpu};

const char* Name(host::RendererChoice r) {
    return r == host::RendererChoice::Gpu ? "gpu" : "software";
}

TEST_F(WindowTest, ShowsTheDisplayAt43LetterboxedAsTheWindowIsResized) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window->Handle(), &w, &h);
    EXPECT_EQ(w * 3, h * 4) << "default size " << w << "x" << h;
    EXPECT_EQ(w % 320, 0) << "default size " << w << "x" << h;
    EXPECT_TRUE(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_RESIZABLE);

    struct Case {
        int width, height;
        host::PictureArea area;
    } cases[] = {
        {1000, 600, {100, 0, 800, 600}},
        {800, 800, {0, 100, 800, 600}},
        {640, 480, {0, 0, 640, 480}},
    };
    for (host::RendererChoice renderer : kRenderers) {
        Open({.renderer = renderer});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << Name(renderer) << " " << c.width << "x" << c.height);
            SDL_SetWindowSize(window->Handle(), c.width, c.height);
            ASSERT_TRUE(WaitForOutputSize(c.width, c.height));
            ExpectPicture(c.area);
        }
    }
}

TEST_F(WindowTest, TheChosenRendererDraws) {
    Open({.renderer = host::RendererChoice::Software});
    EXPECT_FALSE(window->Accelerated()) << window->RendererDescription();
    // Xvfb has no GPU: its OpenGL, where it has one, is Mesa's software rasteriser, so auto
    // draws in software and says why.
    Open({.renderer = host::RendererChoice::Auto});
    EXPECT_FALSE(window->Accelerated()) << window->RendererDescription();
    const std::string& why = window->RendererDescription();
    if (why.find("OpenGL: ") != std::string::npos) {
        EXPECT_TRUE(host::IsSoftwareRasteriser(why)) << why;
    }
    Open({.renderer = host::RendererChoice::Gpu});
    if (!window->Accelerated())
        GTEST_SKIP() << "no OpenGL on this X server: " << window->RendererDescription();
    EXPECT_NE(window->RendererDescription().find("gpu"), std::string::npos)
        << window->RendererDescription();
}

TEST_F(WindowTest, PixelPerfectOnScreenIsUniformBlocks) {
    // 1280 x 1024: 4 x 5 device pixels a pixel, 1280 x 1000 centred, 12 black rows above and below.
    const auto busy = Busy();
    for (host::RendererChoice renderer : kRenderers) {
        SCOPED_TRACE(Name(renderer));
        Open({.renderer = renderer,
              .scale = host::ScaleMode::PixelPerfect,
              .width = 1280,
              .height = 1024});
        ASSERT_TRUE(WaitForOutputSize(1280, 1024));
        window->Show(*busy, nullptr);
        const Screen screen = Capture();
        ASSERT_EQ(screen.width, 1280);
        ASSERT_EQ(screen.height, 1024);
        int wrong = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x) {
                const bool inside = y >= 12 && y < 1012;
                const std::uint32_t want =
                    inside ? host::DacColour(*busy, busy->video[(y - 12) / 5 * 320 + x / 4])
                           : 0xFF000000u;
                if (screen.At(x, y) != want && ++wrong < 5) ADD_FAILURE() << "at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(WindowTest, SharpOnScreenBlendsAtMostOneDevicePixelAtAnEdge) {
    // 1000 x 750: 3.125 device pixels a column, 3.75 a row. Black and white stripes, one pixel
    // wide, first upright, then lying: along every line across them, runs of black and white
    // with at most one device pixel of grey between two, and no run shorter than two.
    auto stripes = Busy();
    for (int c = 0; c < 3; ++c) stripes->dac[0][c] = 0, stripes->dac[1][c] = 63;
    auto kind = [](std::uint32_t p) { return p == 0xFF000000u ? 0 : p == 0xFFFFFFFFu ? 1 : 2; };
    // One line of `count` pixels, `step` apart from `first`: returns the black and white runs.
    auto line = [&](const Screen& screen, std::size_t first, std::size_t step, int count) {
        std::vector<std::pair<int, int>> runs;  // kind, length
        for (int i = 0; i < count; ++i) {
            const std::uint32_t p = screen.pixels[first + static_cast<std::size_t>(i) * step];
            const int k = kind(p);
            if (k == 2) {
                EXPECT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF))
                    << std::hex << p;
            }
            if (!runs.empty() && runs.back().first == k) {
                ++runs.back().second;
            } else {
                runs.push_back({k, 1});
            }
        }
        int flat = 0;
        for (auto [k, length] : runs) {
            if (k == 2) {
                EXPECT_EQ(length, 1) << "blended pixels side by side";
            } else {
                EXPECT_GE(length, 2) << "a pixel that lost its middle";
                ++flat;
            }
        }
        return flat;
    };
    for (host::RendererChoice renderer : kRenderers) {
        SCOPED_TRACE(Name(renderer));
        Open({.renderer = renderer, .scale = host::ScaleMode::Sharp, .width = 1000, .height = 750});
        ASSERT_TRUE(WaitForOutputSize(1000, 750));
        for (bool upright : {true, false}) {
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) stripes->video[y * 320 + x] = (upright ? x : y) & 1;
            window->Show(*stripes, nullptr);
            const Screen screen = Capture();
            ASSERT_EQ(screen.width, 1000);
            ASSERT_EQ(screen.height, 750);
            if (upright) {
                for (int y = 0; y < 750; y += 7)
                    EXPECT_EQ(line(screen, y * 1000u, 1, 1000), 320) << "row " << y;
            } else {
                for (int x = 0; x < 1000; x += 7)
                    EXPECT_EQ(line(screen, x, 1000, 750), 200) << "column " << x;
            }
        }
    }
}

TEST_F(WindowTest, PresentsOnlyWhatChanged) {
    Open({.renderer = host::RendererChoice::Software});
    const auto shown = Busy();
    auto next = std::make_unique<host::DisplaySnapshot>(*shown);
    window->Show(*shown, nullptr);
    std::int64_t presents = window->PresentCount();
    auto expectPresents = [&](int more, const char* what) {
        EXPECT_EQ(window->PresentCount(), presents + more) << what;
        presents = window->PresentCount();
    };
    window->Show(*next, nullptr);
    expectPresents(0, "the same picture");
    next->video[64000] ^= 1;  // past the 200 rows shown
    next->textCells[5] ^= 1;  // the text screen, not shown in mode 13h
    next->cursorRow = 7;
    window->Show(*next, nullptr);
    expectPresents(0, "memory the display does not show");
    next->video[63999] ^= 1;
    window->Show(*next, nullptr);
    expectPresents(1, "the last pixel");
    next->dac[255][2] ^= 1;
    window->Show(*next, nullptr);
    expectPresents(1, "a DAC register");
    next->crtcMaxScanLine = 3;
    window->Show(*next, nullptr);
    expectPresents(1, "the scan-line register");
    next->displayEnabled = false;
    window->Show(*next, nullptr);
    expectPresents(1, "display off");
    next->video[0] ^= 1;
    window->Show(*next, nullptr);
    expectPresents(0, "memory while the display is off");

    show::BarModel bar{{{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 2100}}, 2100, 100, false};
    window->Show(*next, &bar);
    expectPresents(1, "the bar shown");
    window->Show(*next, &bar);
    expectPresents(0, "the same bar");
    bar.position = 101;
    window->Show(*next, &bar);
    expectPresents(1, "the bar moved");
    window->Show(*next, nullptr);
    expectPresents(1, "the bar gone");

    // The window asking for its content again: exposed, resized, another scaler.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    event.window.windowID = SDL_GetWindowID(window->Handle());
    SDL_PushEvent(&event);
    window->Poll();
    expectPresents(1, "exposed");
    window->Poll();
    expectPresents(0, "nothing new");
    window->SetScale(host::ScaleMode::Nearest);
    window->Show(*next, nullptr);
    expectPresents(1, "another scaler");
}

TEST_F(WindowTest, TheBarIsDrawnOverThePictureOnly) {
    Open({.renderer = host::RendererChoice::Software, .width = 640, .height = 480});
    ASSERT_TRUE(WaitForOutputSize(640, 480));
    const auto busy = Busy();
    window->Show(*busy, nullptr);
    int w = 0, h = 0;
    const auto plain = window->ReadBack(&w, &h);
    const show::BarModel bar{{{"FIRST.EXE", 0, 700}, {"SECOND.EXE", 700, 2100}}, 2100, 1050, true};
    window->Show(*busy, &bar);
    const auto withBar = window->ReadBack(&w, &h);
    ASSERT_EQ(plain.size(), withBar.size());
    const host::PictureArea panel = host::TimelinePanel(bar, {0, 0, 640, 480});
    EXPECT_EQ(panel.y + panel.height, 480);
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (y < panel.y)
                ASSERT_EQ(withBar[i], plain[i]) << x << "," << y;
            else
                changed += withBar[i] != plain[i];
        }
    EXPECT_GT(changed, panel.width * panel.height / 2);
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
    EXPECT_EQ(result.keys,
              (std::vector<std::uint16_t>{0x1E61, 0x1E41, 0x1C0D, 0x011B, 0x4800, 0x3B00, 0x3920}));
    EXPECT_TRUE(result.actions.empty());

    PushKey(SDL_SCANCODE_Q, KMOD_NONE);
    PushKey(SDL_SCANCODE_Q, KMOD_LCTRL);
    result = window->Poll();
    EXPECT_EQ(result.actions, (std::vector<host::HostAction>{host::HostAction::Quit}));
    EXPECT_EQ(result.keys, (std::vector<std::uint16_t>{0x1071}));  // Ctrl+Q stays with the host
}

TEST_F(WindowTest, TimelineKeysStayWithTheHost) {
    using K = host::HostAction;
    PushKey(SDL_SCANCODE_P, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_P, KMOD_LCTRL, SDL_KEYDOWN, true);  // held: once
    PushKey(SDL_SCANCODE_PAUSE, KMOD_NONE);
    PushKey(SDL_SCANCODE_PERIOD, KMOD_RCTRL);
    PushKey(SDL_SCANCODE_PERIOD, KMOD_RCTRL, SDL_KEYDOWN, true);  // held: steps on
    PushKey(SDL_SCANCODE_LEFT, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_RIGHT, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_RIGHT, KMOD_LCTRL, SDL_KEYDOWN, true);
    PushKey(SDL_SCANCODE_PAGEUP, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, SDL_KEYDOWN, true);  // held: once
    PushKey(SDL_SCANCODE_HOME, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_COMMA, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_COMMA, KMOD_LCTRL, SDL_KEYDOWN, true);  // held: steps back on
    PushKey(SDL_SCANCODE_DOWN, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_DOWN, KMOD_LCTRL, SDL_KEYDOWN, true);  // held: once
    PushKey(SDL_SCANCODE_UP, KMOD_RCTRL);
    PushKey(SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_RIGHT, KMOD_LCTRL | KMOD_RSHIFT);
    PushKey(SDL_SCANCODE_SLASH, KMOD_LCTRL);
    // Without Ctrl these are the show's.
    PushKey(SDL_SCANCODE_P, KMOD_NONE);
    PushKey(SDL_SCANCODE_LEFT, KMOD_NONE);
    PushKey(SDL_SCANCODE_HOME, KMOD_NONE);
    PushKey(SDL_SCANCODE_COMMA, KMOD_NONE);
    PushKey(SDL_SCANCODE_LEFT, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_SLASH, KMOD_NONE);
    host::PollResult result = window->Poll();
    EXPECT_EQ(result.actions,
              (std::vector<K>{K::PauseResume, K::PauseResume, K::StepRetrace, K::StepRetrace,
                              K::SeekBack, K::SeekForward, K::SeekForward, K::PartBack,
                              K::PartForward, K::ToBeginning, K::StepBack, K::StepBack, K::Slower,
                              K::Faster, K::MinuteBack, K::MinuteForward, K::ToggleInfo}));
    EXPECT_EQ(result.keys,
              (std::vector<std::uint16_t>{0x1970, 0x4B00, 0x4700, 0x332C, 0x4B00, 0x352F}));
}

// The mouse comes back as pointer events at device pixels: the left button's presses and
// releases (a quick second press also as a double click), the wheel one event a notch in the
// wheel's own sense, and nothing of the other buttons.
TEST_F(WindowTest, TheMouseComesBackAsPointerEvents) {
    Open({.renderer = host::RendererChoice::Software, .width = 640, .height = 480});
    ASSERT_TRUE(WaitForOutputSize(640, 480));
    const Uint32 id = SDL_GetWindowID(window->Handle());
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    auto button = [&](Uint32 type, Uint8 which, Uint8 clicks, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        push(e);
    };
    auto wheel = [&](int notches, Uint32 direction, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = notches;
        e.wheel.direction = direction;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        push(e);
    };
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 100;
    motion.motion.y = 450;
    push(motion);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 100, 450);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 101, 451);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 102, 452);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 5);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 5, 5);
    wheel(1, SDL_MOUSEWHEEL_NORMAL, 300, 200);
    wheel(-2, SDL_MOUSEWHEEL_NORMAL, 310, 210);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED, 320, 220);  // "natural" scrolling: towards the person
    using P = host::PointerEvent;
    const std::vector<P> want = {
        {P::Move, 100, 450},      {P::Press, 100, 450},       {P::Release, 101, 451},
        {P::Press, 102, 452},     {P::DoubleClick, 102, 452}, {P::WheelUp, 300, 200},
        {P::WheelDown, 310, 210}, {P::WheelDown, 310, 210},   {P::WheelDown, 320, 220},
    };
    host::PollResult result = window->Poll();
    // The X server may add moves of its own pointer: only the events pushed are looked at.
    std::erase_if(result.pointer,
                  [](const P& e) { return e.kind == P::Move && !(e.x == 100 && e.y == 450); });
    EXPECT_EQ(result.pointer, want);
    EXPECT_TRUE(result.actions.empty());
    EXPECT_TRUE(result.keys.empty());
}

TEST_F(WindowTest, CtrlSCyclesTheScalersAndNamesThemInTheTitle) {
    ASSERT_EQ(window->Scale(), host::ScaleMode::Sharp);
    EXPECT_STREQ(SDL_GetWindowTitle(window->Handle()), "Zorven");
    const host::ScaleMode order[] = {host::ScaleMode::PixelPerfect, host::ScaleMode::Nearest,
                                     host::ScaleMode::Sharp};
    std::uint64_t lastNamed = 0;  // just before the last scaler was named
    for (host::ScaleMode mode : order) {
        PushKey(SDL_SCANCODE_S, KMOD_LCTRL);
        lastNamed = SDL_GetTicks64();
        const host::PollResult result = window->Poll();
        EXPECT_TRUE(result.keys.empty());
        ASSERT_EQ(result.actions, (std::vector<host::HostAction>{host::HostAction::NextScaler}));
        window->CycleScale();
        EXPECT_EQ(window->Scale(), mode);
        EXPECT_EQ(SDL_GetWindowTitle(window->Handle()),
                  "Zorven: " + std::string(host::ScaleModeName(mode)));
    }
    PushKey(SDL_SCANCODE_S, KMOD_LCTRL, SDL_KEYDOWN, true);  // held: no more
    EXPECT_TRUE(window->Poll().actions.empty());
    // The plain title comes back as the window is polled, 2 s after the scaler was named and
    // not before (waited for with a generous bound).
    while (SDL_GetWindowTitle(window->Handle()) != std::string("Zorven") &&
           SDL_GetTicks64() - lastNamed < 30000) {
        window->Poll();
        SDL_Delay(10);
    }
    EXPECT_STREQ(SDL_GetWindowTitle(window->Handle()), "Zorven");
    EXPECT_GE(SDL_GetTicks64() - lastNamed, 2000u);
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullscreenAndBackWithTheWholePicture) {
    // Xvfb runs no window manager to carry out SDL's fullscreen request: the window covers the
    // 1280 x 1024 screen itself, and comes back to its 1280 x 960, the picture whole both times.
    const auto busy = Busy();
    for (host::RendererChoice renderer : kRenderers) {
        SCOPED_TRACE(Name(renderer));
        Open({.renderer = renderer});
        ASSERT_TRUE(WaitForPlacedSize(1280, 960));
        ASSERT_FALSE(window->IsFullscreen());

        PushKey(SDL_SCANCODE_F11, KMOD_NONE);
        host::PollResult result = window->Poll();
        EXPECT_TRUE(result.keys.empty());
        ASSERT_EQ(result.actions,
                  (std::vector<host::HostAction>{host::HostAction::ToggleFullscreen}));
        window->ToggleFullscreen();
        EXPECT_TRUE(window->IsFullscreen());
        ASSERT_TRUE(WaitForPlacedSize(1280, 1024));
        ASSERT_TRUE(WaitForOutputSize(1280, 1024));
        EXPECT_EQ(Placed().outer.x, 0);
        EXPECT_EQ(Placed().outer.y, 0);
        window->Show(*busy, nullptr);
        ExpectOnScreen(*busy, 1280, 1024);

        PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
        result = window->Poll();
        EXPECT_TRUE(result.keys.empty());
        ASSERT_EQ(result.actions,
                  (std::vector<host::HostAction>{host::HostAction::ToggleFullscreen}));
        window->ToggleFullscreen();
        EXPECT_FALSE(window->IsFullscreen());
        ASSERT_TRUE(WaitForPlacedSize(1280, 960));
        ASSERT_TRUE(WaitForOutputSize(1280, 960));
        window->Show(*busy, nullptr);
        ExpectOnScreen(*busy, 1280, 960);
    }
}

TEST_F(WindowTest, ASizeLargerThanTheDesktopIsFittedWithAMessage) {
    // No window manager, no frame: the 1280 x 1024 screen is the room. Proportions kept.
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    } cases[] = {
        {16384, 16384, 1024, 1024},
        {3000, 2250, 1280, 960},
        {2000, 600, 1280, 384},
        {1280, 1024, 1280, 1024},  // fits: taken as it is, without a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        testing::internal::CaptureStderr();
        Open({.renderer = host::RendererChoice::Software, .width = c.width, .height = c.height});
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(WaitForPlacedSize(c.fittedWidth, c.fittedHeight));
        const Placement p = Placed();
        EXPECT_GE(p.outer.x, 0);
        EXPECT_GE(p.outer.y, 0);
        EXPECT_LE(p.outer.x + p.outer.width, 1280);
        EXPECT_LE(p.outer.y + p.outer.height, 1024);
        if (c.width == c.fittedWidth && c.height == c.fittedHeight) {
            EXPECT_EQ(said, "");
        } else {
            const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
            const std::string used =
                std::to_string(c.fittedWidth) + "x" + std::to_string(c.fittedHeight);
            EXPECT_EQ(said.rfind("ZORVEN: --window-size " + size, 0), 0u) << said;
            EXPECT_NE(said.find("opens at " + used), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

TEST_F(WindowTest, StartsInFullscreenAndAtTheSizeAsked) {
    Open({.renderer = host::RendererChoice::Software, .width = 800, .height = 500});
    int w = 0, h = 0;
    SDL_GetWindowSize(window->Handle(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 500);
    Open({.renderer = host::RendererChoice::Software, .fullscreen = true});
    EXPECT_TRUE(window->IsFullscreen());
    ASSERT_TRUE(WaitForOutputSize(1280, 1024));
    ASSERT_TRUE(WaitForPlacedSize(1280, 1024));
    // Back to the first size the desktop gives.
    window->ToggleFullscreen();
    ASSERT_TRUE(WaitForPlacedSize(1280, 960));
}

TEST_F(WindowTest, ClosingTheWindowQuits) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window->Handle());
    SDL_PushEvent(&event);
    EXPECT_TRUE(window->Poll().Has(host::HostAction::Quit));
    event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    EXPECT_TRUE(window->Poll().Has(host::HostAction::Quit));
    EXPECT_FALSE(window->Poll().Has(host::HostAction::Quit));
}

// The same on a 1600 x 1200 desktop where a window manager (openbox) runs, framing windows with a
// title bar and carrying out fullscreen requests.
class WindowManagerTest : public WindowTest {
  protected:
    static void SetUpTestSuite() {
        xvfb_ = StartXvfb("1600x1200x24");
        ASSERT_NE(xvfb_, 0) << XVFB_PATH << " did not start (is the package xvfb installed?)";
        manager_ = fork();
        ASSERT_GE(manager_, 0);
        if (manager_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(OPENBOX_PATH, "openbox", "--sm-disable", nullptr);
            _exit(127);
        }
        // Ready once it names its check window on the root.
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
        bool ready = false;
        for (int tries = 0; tries < 2000 && !ready; ++tries) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            ready =
                XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, 0,
                                   AnyPropertyType, &type, &format, &count, &after, &data) == 0 &&
                count == 1;
            if (data) XFree(data);
            if (!ready) {
                if (waitpid(manager_, nullptr, WNOHANG) != 0) break;
                usleep(10'000);
            }
        }
        XCloseDisplay(display);
        ASSERT_TRUE(ready) << OPENBOX_PATH << " did not start (is the package openbox installed?)";
    }
    static void TearDownTestSuite() {
        Stop(manager_);
        manager_ = 0;
        WindowTest::TearDownTestSuite();
    }
    // The window manager's frame may still be on its way to where the window asked to be.
    bool WaitForFrameInside(int width, int height) {
        for (int tries = 0; tries < 500; ++tries) {
            window->Poll();
            const host::PictureArea o = Placed().outer;
            if (o.x >= 0 && o.y >= 0 && o.x + o.width <= width && o.y + o.height <= height &&
                o.height > Placed().height)
                return true;
            SDL_Delay(10);
        }
        return false;
    }
    static pid_t manager_;
};

pid_t WindowManagerTest::manager_ = 0;

TEST_F(WindowManagerTest, TheFirstWindowFitsTheDesktopWithItsTitleBar) {
    // 1600 x 1200 does not fit under a title bar: the next multiple down, 1280 x 960, frame and
    // all on the screen.
    for (host::RendererChoice renderer : kRenderers) {
        SCOPED_TRACE(Name(renderer));
        Open({.renderer = renderer});
        ASSERT_TRUE(WaitForPlacedSize(1280, 960));
        EXPECT_TRUE(WaitForFrameInside(1600, 1200));
    }
}

TEST_F(WindowManagerTest, ASizeLargerThanTheDesktopIsFittedInsideTheFrame) {
    for (const auto& [width, height] : {std::pair{3000, 2250}, std::pair{16384, 16384}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        testing::internal::CaptureStderr();
        Open({.renderer = host::RendererChoice::Software, .width = width, .height = height});
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(WaitForFrameInside(1600, 1200))
            << said << Placed().outer.x << "," << Placed().outer.y << " " << Placed().outer.width
            << "x" << Placed().outer.height << " " << Placed().width << "x" << Placed().height;
        const Placement p = Placed();
        // The proportions kept, to a pixel, and the room filled on one axis at least.
        EXPECT_NEAR(static_cast<double>(p.width) / p.height, static_cast<double>(width) / height,
                    1.0 / p.height + 1.0 / p.width);
        EXPECT_TRUE(p.outer.width == 1600 || p.outer.height == 1200)
            << p.outer.width << "x" << p.outer.height;
        const std::string used = std::to_string(p.width) + "x" + std::to_string(p.height);
        EXPECT_NE(said.find("opens at " + used), std::string::npos) << said;
    }
}

TEST_F(WindowManagerTest, FullscreenAndBackKeepThePictureWhole) {
    const auto busy = Busy();
    for (host::RendererChoice renderer : kRenderers) {
        SCOPED_TRACE(Name(renderer));
        Open({.renderer = renderer, .width = 1000, .height = 750});
        ASSERT_TRUE(WaitForPlacedSize(1000, 750));
        window->ToggleFullscreen();
        EXPECT_TRUE(window->IsFullscreen());
        ASSERT_TRUE(WaitForPlacedSize(1600, 1200));
        ASSERT_TRUE(WaitForOutputSize(1600, 1200));
        window->Show(*busy, nullptr);
        ExpectOnScreen(*busy, 1600, 1200);
        window->ToggleFullscreen();
        EXPECT_FALSE(window->IsFullscreen());
        ASSERT_TRUE(WaitForPlacedSize(1000, 750));
        ASSERT_TRUE(WaitForOutputSize(1000, 750));
        window->Show(*busy, nullptr);
        ExpectOnScreen(*busy, 1000, 750);
    }
}

}  // namespace
