// Capturing the show: frames dumped and recorded, the progress line and the summary.
#include "host/capture_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "machine/platform.h"
#include "machine/state.h"

namespace host {

namespace {

using machine::MonotonicNanos;

std::string Clock(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string FileSize(std::uintmax_t bytes) {
    char text[32];
    if (bytes >= 1'000'000'000)
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    else if (bytes >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
    return text;
}

}  // namespace

void ProgressLine::StepStarted(const show::StepStart& step) {
    step_ = step.step;
    steps_ = step.steps;
    partName_ = step.name;
    if (shown_) {
        // What the step writes (the closing line, a part's message) gets a clean line; the
        // progress line comes back below it.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
        lastNanos_ = 0;
    }
}

void ProgressLine::FrameComing() {
    if (startNanos_ != 0) return;
    // The capture's speed counts from its first frame, not from the unseen way to it.
    startNanos_ = MonotonicNanos();
    lastNanos_ = startNanos_;
}

void ProgressLine::Update(show::Show& show, std::int64_t retrace) {
    if (!isatty(STDERR_FILENO)) return;
    const std::int64_t now = MonotonicNanos();
    if (now - lastNanos_ < 250'000'000) return;
    lastNanos_ = now;
    const std::int64_t first = std::max(show.WantedFrom(), std::int64_t{0});
    std::int64_t last = show.Steps().Length();  // one past the last retrace
    if (const std::int64_t end = show.EndRetrace();
        end != show::kNoFrames && (last < 0 || end < last))
        last = end;
    const std::int64_t done = retrace - first + 1;
    const double elapsed = static_cast<double>(now - startNanos_) / 1e9;
    const double speed =
        elapsed > 0 ? static_cast<double>(done) / machine::kRetracesPerSecond / elapsed : 0;
    char line[256];
    if (last > first) {
        const std::int64_t total = last - first;
        const double left =
            speed > 0 ? static_cast<double>(total - done) / machine::kRetracesPerSecond / speed : 0;
        std::snprintf(
            line, sizeof line,
            "\rcapturing: step %d/%d %-12s %5.1f %%  %lld/%lld frames  %.1fx real time  %s left ",
            std::min(step_ + 1, steps_), steps_, partName_.c_str(),
            100.0 * static_cast<double>(done) / static_cast<double>(total),
            static_cast<long long>(done), static_cast<long long>(total), speed,
            Clock(left).c_str());
    } else {
        std::snprintf(line, sizeof line,
                      "\rcapturing: step %d/%d %-12s %lld frames  %.1fx real time ",
                      std::min(step_ + 1, steps_), steps_, partName_.c_str(),
                      static_cast<long long>(done), speed);
    }
    std::fputs(line, stderr);
    shown_ = true;
}

void ProgressLine::Break() {
    if (shown_) std::fputc('\n', stderr);
    shown_ = false;
}

CaptureSink::CaptureSink(show::Show& show, std::unique_ptr<FrameDumper> dumper,
                         std::unique_ptr<Recorder> recorder, std::string recordPath)
    : show_(show),
      dumper_(std::move(dumper)),
      recorder_(std::move(recorder)),
      recordPath_(std::move(recordPath)),
      openedNanos_(MonotonicNanos()) {}

std::int64_t CaptureSink::FramesFrom() const {
    // Frame dumps alone need nothing before their range.
    return recorder_ ? 0 : dumper_ ? dumper_->FirstRetrace() : show::kNoFrames;
}

void CaptureSink::Frame(std::int64_t retrace, const machine::SharedState& state) {
    progress_.FrameComing();
    try {
        if (dumper_) dumper_->Capture(retrace, state);
        if (recorder_) {
            TakeSnapshot(state, &snapshot_);
            recorderFailed_ = true;
            recorder_->Capture(snapshot_);
            recorderFailed_ = false;
        }
    } catch (const std::exception& e) {
        progress_.Break();
        std::fprintf(stderr, "ZORVEN: capture failed: %s\n", e.what());
        show_.Stop(0);
        return;
    }
    progress_.Update(show_, retrace);
}

bool CaptureSink::Finish(bool interrupted, std::string* error) {
    progress_.Break();
    if (!recorder_) return true;
    const std::int64_t since = progress_.StartNanos() ? progress_.StartNanos() : openedNanos_;
    const double elapsed = static_cast<double>(MonotonicNanos() - since) / 1e9;
    try {
        recorder_->Finish();
    } catch (const std::exception& e) {
        // A failure Frame() said already stopped the show: it is not said again.
        if (recorderFailed_) return true;
        *error = e.what();
        return false;
    }
    const std::int64_t frames = recorder_->FrameCount();
    const std::uintmax_t size = recorder_->FileBytes();
    const double seconds = static_cast<double>(frames) / machine::kRetracesPerSecond;
    char text[64];
    std::snprintf(text, sizeof text, "%s.%02d", Clock(seconds).c_str(),
                  static_cast<int>(std::fmod(seconds, 1.0) * 100));
    std::fprintf(stderr, "ZORVEN: %s %s: %s, %lld frames, %s, %.1fx real time\n",
                 interrupted ? "stopped early; finished" : "wrote", recordPath_.c_str(),
                 FileSize(size).c_str(), static_cast<long long>(frames), text,
                 elapsed > 0 ? seconds / elapsed : 0.0);
    return true;
}

}  // namespace host
