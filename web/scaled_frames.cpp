// zorven-scaled-frames: one retrace of a headless run on Linux drawn by each of the window's
// scalers at a size, the reference the page's canvas is held to.
//
//   zorven-scaled-frames RETRACE WIDTHxHEIGHT PREFIX
//
// Run in the folder that holds ZORVEN.EXE, as the show is (its parts open it there). Plays the
// show from RETRACE as `ZORVEN.EXE --headless --start rRETRACE` does and writes, for each scaler,
// PREFIX.NAME.rgba (NAME: sharp, pixel-perfect, nearest): the picture of that retrace as
// host::ScaleDisplay draws it into WIDTH x HEIGHT, row by row, four bytes a pixel in a canvas's
// order (red, green, blue, 255).
#include <sys/mman.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "host/display.h"
#include "host/scaler.h"
#include "launcher/part_process.h"
#include "machine/host_side.h"
#include "show/show.h"

namespace {

class PictureSink : public show::FrameSink {
  public:
    PictureSink(std::int64_t retrace, int width, int height, std::string prefix)
        : retrace_(retrace), width_(width), height_(height), prefix_(std::move(prefix)) {}
    std::int64_t FramesFrom() const override { return retrace_; }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override {
        if (retrace != retrace_) return;
        host::DisplaySnapshot snapshot;
        host::TakeSnapshot(state, &snapshot);
        const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
        std::vector<std::uint32_t> argb(pixels);
        std::vector<std::uint8_t> rgba(pixels * 4);
        for (const host::ScalerEntry& scaler : host::kScalers) {
            host::ScaleDisplay(snapshot, scaler.mode, argb.data(), width_, height_, width_);
            for (std::size_t i = 0; i < pixels; ++i) {
                rgba[4 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
                rgba[4 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
                rgba[4 * i + 2] = static_cast<std::uint8_t>(argb[i]);
                rgba[4 * i + 3] = 0xFF;
            }
            const std::string path = prefix_ + "." + std::string(scaler.name) + ".rgba";
            std::FILE* out = std::fopen(path.c_str(), "wb");
            const bool written =
                out != nullptr && std::fwrite(rgba.data(), 1, rgba.size(), out) == rgba.size();
            if (out == nullptr || std::fclose(out) != 0 || !written) {
                std::fprintf(stderr, "zorven-scaled-frames: %s: %s\n", path.c_str(),
                             std::strerror(errno));
                return;
            }
        }
        done_ = true;
    }
    bool Done() const { return done_; }

  private:
    std::int64_t retrace_;
    int width_, height_;
    std::string prefix_;
    bool done_ = false;
};

bool ParseNumber(std::string_view text, long long max, long long* value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size() && *value >= 0 && *value <= max;
}

}  // namespace

int main(int argc, char** argv) {
    long long retrace = 0, width = 0, height = 0;
    const std::string_view size = argc == 4 ? argv[2] : "";
    const std::size_t x = size.find('x');
    if (argc != 4 || !ParseNumber(argv[1], 1LL << 40, &retrace) || x == std::string_view::npos ||
        !ParseNumber(size.substr(0, x), 8192, &width) ||
        !ParseNumber(size.substr(x + 1), 8192, &height) || width < 1 || height < 1) {
        std::fprintf(stderr,
                     "usage: zorven-scaled-frames RETRACE WIDTHxHEIGHT PREFIX (in the folder of "
                     "ZORVEN.EXE)\n");
        return 2;
    }
    const std::string name(container::kContainerName);
    std::string why;
    auto c = container::Container::FromFile(name, &why);
    if (!c) {
        std::fprintf(stderr, "zorven-scaled-frames: %s: %s\n", name.c_str(), why.c_str());
        return 2;
    }
    const int fd = memfd_create("zorven-machine", MFD_CLOEXEC);
    machine::SharedState* s =
        fd < 0 ? nullptr : machine::CreateSharedState(fd, machine::Pace::Retrace, 8u << 20);
    if (s == nullptr) {
        std::fprintf(stderr, "zorven-scaled-frames: cannot make the machine: %s\n",
                     std::strerror(errno));
        return 1;
    }
    show::SetRunningName(*s, container::kLauncherEntry);
    show::Settings settings;
    settings.start = show::ShowPoint{retrace, {}};
    settings.duration = 1;
    launcher::ProcessRunner runner(*s, fd, settings.partTimeoutSeconds);
    show::Show show(*c, settings, *s, runner);
    PictureSink sink(retrace, static_cast<int>(width), static_cast<int>(height), argv[3]);
    show.Play(sink);
    if (!sink.Done()) {
        std::fprintf(stderr, "zorven-scaled-frames: retrace %lld was not drawn\n", retrace);
        return 1;
    }
    return 0;
}
