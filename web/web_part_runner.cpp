// Running a part as a WebAssembly instance through the page's scripts (the "zorven_host" imports).
#include "web/web_part_runner.h"

#include <algorithm>

#include "machine/host_side.h"

namespace {

// What part_run hands back besides its result: an exit code, or why the instance stopped.
struct RunReport {
    std::int32_t code;
    std::int32_t whyLength;
    char why[200];
};

// The results of part_run.
constexpr std::int32_t kHandedOver = 0;  // a retrace is in capturedRetrace
constexpr std::int32_t kExited = 1;      // the program ended with report.code
constexpr std::int32_t kTrapped = 2;     // the instance stopped on a trap, report.why says which
constexpr std::int32_t kHung = 3;        // no retrace came for the part time limit; still there

extern "C" {
// Why the image is not a part this page can run (written at `why`, at most `capacity` bytes: the
// length), or 0 when it is one.
__attribute__((import_module("zorven_host"), import_name("part_refusal"))) std::int32_t PartRefusal(
    const std::uint8_t* image, std::uint32_t size, char* why, std::uint32_t capacity);
// Makes the part's instance from the image, under its entry name: 0, or why it could not (as
// above).
__attribute__((import_module("zorven_host"), import_name("part_start"))) std::int32_t PartStart(
    const std::uint8_t* image, std::uint32_t size, const char* name, std::uint32_t nameSize,
    char* why, std::uint32_t capacity);
// Copies `state` into the instance, runs it until it hands over a retrace or ends, and copies
// the machine back into `state`.
__attribute__((import_module("zorven_host"), import_name("part_run"))) std::int32_t PartRun(
    machine::SharedState* state, RunReport* report);
// Drops the instance.
__attribute__((import_module("zorven_host"), import_name("part_end"))) void PartEndNow();
}

std::string Said(const char* text, std::int32_t length, std::size_t capacity) {
    if (length <= 0) return {};
    return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(length), capacity));
}

}  // namespace

namespace web {

std::string WebPartRunner::Refuse(std::span<const std::uint8_t> image) const {
    char why[200];
    const std::int32_t n =
        PartRefusal(image.data(), static_cast<std::uint32_t>(image.size()), why, sizeof why);
    return Said(why, n, sizeof why);
}

std::string WebPartRunner::Start(std::span<const std::uint8_t> image, const std::string& name) {
    char why[200];
    const std::int32_t n =
        PartStart(image.data(), static_cast<std::uint32_t>(image.size()), name.data(),
                  static_cast<std::uint32_t>(name.size()), why, sizeof why);
    running_ = n == 0;
    return Said(why, n, sizeof why);
}

show::PartEnd WebPartRunner::Wait(show::PartHost& host) {
    for (;;) {
        RunReport report{};
        const std::int32_t result = PartRun(&state_, &report);
        if (result == kHandedOver) {
            host.Frame(state_.capturedRetrace);
            state_.frameTaken.store(state_.frameReady.load());
            if (host.Interrupted()) return {show::PartEnd::Interrupted, 0, {}};
            continue;
        }
        if (result == kHung) return {show::PartEnd::Hung, 0, {}};
        running_ = false;
        PartEndNow();
        if (result == kExited) return {show::PartEnd::Exited, report.code, {}};
        // A trap is the instance's crash: the show goes on, as after a part ended by a signal.
        return {show::PartEnd::Signalled, 0,
                result == kTrapped ? Said(report.why, report.whyLength, sizeof report.why)
                                   : "the page could not run it"};
    }
}

show::PartEnd WebPartRunner::End() {
    if (running_) PartEndNow();
    running_ = false;
    return {show::PartEnd::Signalled, 9, "ended"};
}

}  // namespace web
