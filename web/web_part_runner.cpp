// Running a part as a WebAssembly instance through the page's scripts (the "zorven_host" imports).
#include "web/web_part_runner.h"

#include <algorithm>
#include <cstdlib>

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
// Copies the running instance, stopped at a hand-over, with the machine `kept` beside it: the
// checkpoint's id (the page sets note->bytes and note->id), or -1 when it cannot be copied.
__attribute__((import_module("zorven_host"), import_name("part_checkpoint"))) std::int32_t
PartCheckpoint(const web::KeptMachine* kept, std::uint32_t keptSize, web::CheckpointNote* note);
// Makes the part's instance from checkpoint `id` and writes the machine kept beside it at
// `kept`: 0, or why it could not (as part_start).
__attribute__((import_module("zorven_host"), import_name("part_resume"))) std::int32_t PartResume(
    std::int32_t id, web::KeptMachine* kept, std::uint32_t keptSize, char* why,
    std::uint32_t capacity);
// The page lets go of checkpoint `id`.
__attribute__((import_module("zorven_host"), import_name("part_drop_checkpoint"))) void
PartDropCheckpoint(std::int32_t id);
}

// One kept machine at a time: the page copies it out at once.
web::KeptMachine keptNow;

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
    lastBoundary_ = -1;
    copyable_ = true;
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
        // A stretch computed unseen is cut at waypoints, where the part hands a retrace over
        // that the show does not take: the page sees the part is alive, and it may leave a
        // checkpoint there. Handing over changes nothing of what the part computes.
        const std::int64_t wanted = state_.captureFrom;
        const std::int64_t apart = leaveEvery_ > 0 ? kWaypointRetraces : kAliveWaypointRetraces;
        const bool waypoint = state_.captureFrames != 0 && wanted > state_.pc.nextRetrace + apart;
        if (waypoint) state_.captureFrom = (state_.pc.nextRetrace / apart + 1) * apart;
        const std::int32_t result = PartRun(&state_, &report);
        if (waypoint) state_.captureFrom = wanted;
        if (result == kHandedOver) {
            host.Frame(state_.capturedRetrace);
            state_.frameTaken.store(state_.frameReady.load());
            if (host.Interrupted()) return {show::PartEnd::Interrupted, 0, {}};
            MaybeCheckpoint();
            continue;
        }
        if (result == kHung) return {show::PartEnd::Hung, 0, {}};
        running_ = false;
        PartEndNow();
        if (result == kExited) return {show::PartEnd::Exited, report.code, {}};
        // A trap is the instance's crash: the show goes on, as after a part ended by a signal.
        return {show::PartEnd::Crashed, 0,
                result == kTrapped ? Said(report.why, report.whyLength, sizeof report.why)
                                   : "the page could not run it"};
    }
}

show::PartEnd WebPartRunner::End() {
    if (running_) PartEndNow();
    running_ = false;
    return {show::PartEnd::Signalled, 9, "ended"};
}

// --- Checkpoints -------------------------------------------------------------------------------

// Once a boundary of `every` retraces is passed, the part is copied at its next hand-over
// (after the show has taken the retrace, so keys typed then are in the copy), unless a usable
// checkpoint of the same step stands there already. The survey's parts are copied everywhere;
// the show's only where it is seen: a copy costs a few milliseconds, a stretch computed unseen
// (a seek, a link) is one the survey covers.
void WebPartRunner::MaybeCheckpoint() {
    const std::int64_t every = std::max(every_, leaveEvery_);
    if (every <= 0 || !copyable_) return;
    if (leaveEvery_ == 0 && state_.captureFrom > state_.pc.nextRetrace) return;
    const std::int64_t boundary = state_.pc.nextRetrace / every * every;
    if (boundary <= lastBoundary_) return;
    lastBoundary_ = boundary;
    const std::int32_t step = state_.checkpointStep;
    for (const Entry& e : table_)
        if (e.note.step == step && e.note.nextRetrace / every * every == boundary &&
            Usable(e, surveyedBefore_))
            return;
    CheckpointNote note{state_.pc.nextRetrace, state_.pc.virtualNanos, step, 0, -1, 0};
    keptNow = {state_.pc, state_.heapUsed};
    const std::int32_t id = PartCheckpoint(&keptNow, sizeof keptNow, &note);
    if (id < 0) {
        copyable_ = false;
        return;
    }
    if (leaveEvery_ > 0) return;  // the page has taken it away
    note.id = id;
    table_.push_back({note, false});
    held_ += note.bytes;
    KeepWithinBudget();
}

void WebPartRunner::AddSurveyed(const CheckpointNote& note) {
    table_.push_back({note, true});
    held_ += note.bytes;
    KeepWithinBudget();
}

// The running part's own always; the survey's where this run is still the survey's (no key
// typed before its clock).
bool WebPartRunner::Usable(const Entry& e, std::int64_t surveyedBefore) const {
    return !e.surveyed || e.note.virtualNanos < surveyedBefore;
}

show::PartRunner::Checkpoint WebPartRunner::CheckpointAtOrBefore(std::int64_t retrace,
                                                                 std::int64_t surveyedBefore) {
    const Entry* best = nullptr;
    for (const Entry& e : table_)
        if (e.note.nextRetrace <= retrace && Usable(e, surveyedBefore) &&
            (best == nullptr || e.note.nextRetrace > best->note.nextRetrace))
            best = &e;
    if (best == nullptr) return {};
    return {best->note.id, best->note.nextRetrace, best->note.virtualNanos, best->note.step,
            best->surveyed};
}

std::string WebPartRunner::Resume(const Checkpoint& checkpoint) {
    const auto found = std::find_if(table_.begin(), table_.end(),
                                    [&](const Entry& e) { return e.note.id == checkpoint.index; });
    if (found == table_.end()) return "no such checkpoint";
    char why[200];
    const std::int32_t n = PartResume(checkpoint.index, &keptNow, sizeof keptNow, why, sizeof why);
    if (n != 0) return Said(why, n, sizeof why);
    // The machine as it stood beside the copy; the rest is the show's.
    state_.pc = keptNow.pc;
    state_.heapUsed = keptNow.heapUsed;
    state_.dacBurstCount = 0;
    running_ = true;
    copyable_ = true;
    const std::int64_t every = std::max(every_, leaveEvery_);
    lastBoundary_ = every > 0 ? checkpoint.nextRetrace / every * every : -1;
    return {};
}

void WebPartRunner::Drop(std::size_t i) {
    PartDropCheckpoint(table_[i].note.id);
    held_ -= table_[i].note.bytes;
    table_.erase(table_.begin() + static_cast<std::ptrdiff_t>(i));
}

void WebPartRunner::DropCheckpointsAfter(std::int64_t retrace) {
    for (std::size_t i = table_.size(); i-- > 0;)
        if (!table_[i].surveyed && table_[i].note.nextRetrace > retrace) Drop(i);
}

void WebPartRunner::DropCheckpoints() {
    for (std::size_t i = table_.size(); i-- > 0;)
        if (!table_[i].surveyed) Drop(i);
}

// Over the budget, the checkpoint farthest from the retrace handed over last goes first.
void WebPartRunner::KeepWithinBudget() {
    const std::int64_t here = state_.capturedRetrace;
    while (held_ > budget_ && !table_.empty()) {
        std::size_t farthest = 0;
        for (std::size_t i = 1; i < table_.size(); ++i)
            if (std::llabs(table_[i].note.nextRetrace - here) >
                std::llabs(table_[farthest].note.nextRetrace - here))
                farthest = i;
        Drop(farthest);
    }
}

}  // namespace web
