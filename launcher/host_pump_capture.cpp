// The capture's side of the host pump: frames dumped and recorded, the progress line and the
// summary.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "host/display.h"
#include "host/frame_dump.h"
#include "host/recorder.h"
#include "launcher/host_pump.h"
#include "launcher/wall_clock.h"
#include "machine/machine.h"

namespace launcher {

namespace {

// Minutes are not carried into hours: 3725 seconds gives "62:05". The negated test also sends NaN
// to zero, which a plain `seconds < 0` would let through to the integer cast.
std::string Clock(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// Units are decimal, so 1,500,000 bytes reads "1.5 MB".
std::string FileSize(std::uintmax_t bytes) {
    char text[32];
    if (bytes >= 1'000'000'000) std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    else if (bytes >= 1'000'000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
    return text;
}

}  // namespace

// Runs from OnFrame while the machine is held at this retrace, so the shared state stays put until
// both outputs have read it.
void HostPump::Capture(std::int64_t retrace) {
    if (captureStartNanos_ == 0) {
        // The capture's speed counts from its first frame, not from the unseen way to it.
        captureStartNanos_ = MonotonicNanos();
        // Also holds back the first progress line for a quarter of a second, when there is some
        // elapsed time to reckon a speed from.
        lastProgressNanos_ = captureStartNanos_;
    }
    try {
        if (dumper_) dumper_->Capture(retrace, state_);
        if (recorder_) {
            host::TakeSnapshot(state_, snapshot_.get());
            recorder_->Capture(*snapshot_);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%sZORVEN: capture failed: %s\n", progressShown_ ? "\n" : "", e.what());
        progressShown_ = false;
        // Signal 0 marks a stop that no signal caused. WaitForPart sees the request and ends the
        // part without releasing this frame.
        request_ = {Request::Stop, 0, 0};
        return;
    }
    ShowProgress(retrace, false);
}

void HostPump::ShowProgress(std::int64_t retrace, bool force) {
    // Long captures show where they are, on a terminal only, a few times a second.
    if (!isatty(STDERR_FILENO)) return;
    const std::int64_t now = MonotonicNanos();
    // `force` skips this time limit, but not the terminal test above.
    if (!force && now - lastProgressNanos_ < 250'000'000) return;
    lastProgressNanos_ = now;
    if (survey_) survey_->Poll();
    const std::int64_t first = std::max(wantedFrom_, std::int64_t{0});
    std::int64_t last = ShowLength();  // one past the last retrace
    // The length is -1 while unknown; then, or when it lies further off, the end set by --duration
    // bounds the capture.
    if (endRetrace_ != INT64_MAX && (last < 0 || endRetrace_ < last)) last = endRetrace_;
    const std::int64_t done = retrace - first + 1;
    const double elapsed = static_cast<double>(now - captureStartNanos_) / 1e9;
    // Show time over wall time. With frames from 700 to an end of 1400, retrace 1049 makes 350 of
    // 700 done, or 5 s of show at 70 a second; after 2.5 s of work that is 2.0x, with 2.5 s left.
    const double speed = elapsed > 0 ? static_cast<double>(done) / machine::kRetracesPerSecond / elapsed : 0;
    char line[256];
    if (last > first) {
        const std::int64_t total = last - first;
        const double left = speed > 0 ? static_cast<double>(total - done) / machine::kRetracesPerSecond / speed : 0;
        std::snprintf(line, sizeof line, "\rcapturing: step %d/%d %-12s %5.1f %%  %lld/%lld frames  %.1fx real time  %s left ",
                      std::min(step_ + 1, steps_), steps_, partName_.c_str(),
                      100.0 * static_cast<double>(done) / static_cast<double>(total), static_cast<long long>(done),
                      static_cast<long long>(total), speed, Clock(left).c_str());
    } else {
        // Without a known end there is no percentage or time left to give.
        std::snprintf(line, sizeof line, "\rcapturing: step %d/%d %-12s %lld frames  %.1fx real time ",
                      std::min(step_ + 1, steps_), steps_, partName_.c_str(), static_cast<long long>(done), speed);
    }
    std::fputs(line, stderr);
    // The line has no newline, so whoever writes to the terminal next must first end or erase it;
    // this flag tells them.
    progressShown_ = true;
}

// Only a recording has a summary; frame dumps alone succeed at once.
bool HostPump::Finish(bool interrupted, std::string* error) {
    if (progressShown_) std::fputc('\n', stderr);
    progressShown_ = false;
    if (!recorder_) return true;
    // If no frame was captured, the time counts from Open instead.
    const double elapsed = static_cast<double>(MonotonicNanos() - (captureStartNanos_ ? captureStartNanos_ : startNanos_)) / 1e9;
    try {
        recorder_->Finish();
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    const std::int64_t frames = recorder_->FrameCount();
    const std::uintmax_t size = recorder_->FileBytes();
    const double seconds = static_cast<double>(frames) / machine::kRetracesPerSecond;
    char text[64];
    // Hundredths are cut off, not rounded: 100 frames last 1.428 s and print as "0:01.42".
    std::snprintf(text, sizeof text, "%s.%02d", Clock(seconds).c_str(),
                  static_cast<int>(std::fmod(seconds, 1.0) * 100));
    std::fprintf(stderr, "ZORVEN: %s %s: %s, %lld frames, %s, %.1fx real time\n",
                 interrupted ? "stopped early; finished" : "wrote", options_.recordPath.c_str(),
                 FileSize(size).c_str(), static_cast<long long>(frames), text,
                 elapsed > 0 ? seconds / elapsed : 0.0);
    return true;
}

}  // namespace launcher
