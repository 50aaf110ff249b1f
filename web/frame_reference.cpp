// zorven-frame-digests: each retrace's digest of a whole headless run of a container on Linux,
// the reference the web container's run is held to.
//
//   zorven-frame-digests OUT [ENTRY...]
//
// Run in the folder that holds ZORVEN.EXE, as the show is (its parts open it there). Writes one
// line per retrace handed over, "RETRACE DIGEST" (decimal, 16 hex digits), then "end LENGTH":
// the show as `ZORVEN.EXE --headless` plays it, or with entries named, as `--only ENTRY,...`
// plays them.
#include <sys/mman.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "container/container.h"
#include "container/show_layout.h"
#include "launcher/part_process.h"
#include "machine/host_side.h"
#include "show/show.h"
#include "web/frame_digest.h"

namespace {

class DigestSink : public show::FrameSink {
  public:
    explicit DigestSink(std::FILE* out) : out_(out) {}
    std::int64_t FramesFrom() const override { return 0; }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override {
        std::fprintf(out_, "%" PRId64 " %016" PRIx64 "\n", retrace, web::FrameDigest(state));
    }
    void Ended(std::int64_t length) override { std::fprintf(out_, "end %" PRId64 "\n", length); }

  private:
    std::FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: zorven-frame-digests OUT [ENTRY...] (in the folder of ZORVEN.EXE)\n");
        return 2;
    }
    const std::string name(container::kContainerName);
    std::string why;
    auto c = container::Container::FromFile(name, &why);
    if (!c) {
        std::fprintf(stderr, "zorven-frame-digests: %s: %s\n", name.c_str(), why.c_str());
        return 2;
    }
    const int fd = memfd_create("zorven-machine", MFD_CLOEXEC);
    machine::SharedState* s =
        fd < 0 ? nullptr : machine::CreateSharedState(fd, machine::Pace::Retrace, 8u << 20);
    if (s == nullptr) {
        std::fprintf(stderr, "zorven-frame-digests: cannot make the machine: %s\n",
                     std::strerror(errno));
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "zorven-frame-digests: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    show::SetRunningName(*s, container::kLauncherEntry);
    show::Settings settings;
    settings.only.assign(argv + 2, argv + argc);
    launcher::ProcessRunner runner(*s, fd, settings.partTimeoutSeconds);
    show::Show show(*c, settings, *s, runner);
    DigestSink sink(out);
    const show::ShowOutcome outcome = show.Play(sink);
    const bool written = std::fclose(out) == 0;
    return outcome.kind == show::ShowOutcome::Ended && written ? 0 : 1;
}
