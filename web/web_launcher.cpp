// The page's launcher, entry 0 of the web container: the show core over parts that run as
// WebAssembly instances, each retrace handed to the page's scripts.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "machine/host_side.h"
#include "machine/machine.h"
#include "show/show.h"
#include "web/frame_digest.h"
#include "web/web_part_runner.h"

extern "C" {
// Retrace `retrace` is handed over, the machine `state` as it stands when it begins.
__attribute__((import_module("zorven_host"), import_name("frame"))) void HostFrame(
    std::int32_t retrace, const machine::SharedState* state);
// The show reached its end at `length` retraces.
__attribute__((import_module("zorven_host"), import_name("ended"))) void HostEnded(
    std::int32_t length);

// The digest of the machine `state` as a frame (web/frame_digest.h), low word then high word at
// `out`.
__attribute__((export_name("zorven_frame_digest"))) void ZorvenFrameDigest(
    const machine::SharedState* state, std::uint32_t* out) {
    const std::uint64_t digest = web::FrameDigest(*state);
    out[0] = static_cast<std::uint32_t>(digest);
    out[1] = static_cast<std::uint32_t>(digest >> 32);
}
}

namespace {

// Every retrace to the page, from the first on; no one presses the closing line's key, so it
// answers itself as in a headless run.
class PageSink : public show::FrameSink {
  public:
    std::int64_t FramesFrom() const override { return 0; }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override {
        HostFrame(static_cast<std::int32_t>(retrace), &state);
    }
    void Ended(std::int64_t length) override { HostEnded(static_cast<std::int32_t>(length)); }
};

// The container the page put in as the current directory's ZORVEN.EXE.
std::optional<container::Container> OpenContainer(std::string* why) {
    const std::string name(container::kContainerName);
    const int file = machine::FileOpen(name);
    if (file < 0) {
        *why = "no " + name;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(machine::FileSize(file)));
    const bool read = machine::FileRead(file, bytes.data(), bytes.size()) ==
                      static_cast<std::int64_t>(bytes.size());
    machine::FileClose(file);
    if (!read) {
        *why = "cannot read " + name;
        return std::nullopt;
    }
    return container::Container::FromBytes(std::move(bytes), why);
}

alignas(machine::SharedState) unsigned char machineMemory[sizeof(machine::SharedState)];

}  // namespace

int main() {
    machine::SharedState* s =
        machine::CreateLauncherState(machineMemory, machine::Pace::Retrace, 8u << 20);
    std::string why;
    auto c = OpenContainer(&why);
    if (!c) {
        std::fprintf(stderr, "Error loading Datafile!\nZORVEN: %s\n", why.c_str());
        return 255;
    }
    show::SetRunningName(*s, container::kLauncherEntry);
    web::WebPartRunner runner(*s);
    show::Show show(*c, show::Settings{}, *s, runner);
    PageSink sink;
    const show::ShowOutcome outcome = show.Play(sink);
    return outcome.kind == show::ShowOutcome::Ended ? 0 : 1;
}
