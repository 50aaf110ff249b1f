// Capturing the show: frames dumped and recorded, the progress line and the summary.
#include "host/capture_sink.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "container/container.h"
#include "machine/platform.h"
#include "machine/state.h"

namespace host {

namespace {

using machine::MonotonicNanos;

// Minutes are not folded into hours and fractions are cut off, so 3725.9 gives "62:05". The
// negated test also turns NaN into 0, which a plain `seconds < 0` would let through to the integer
// cast.
std::string Clock(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// Units are decimal and the limits are tested before rounding: 1,500,000 bytes gives "1.5 MB",
// while 999,999 stays below the megabyte limit and prints as "1000 kB".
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
    partName_ = container::PrintableName(step.name);
    if (shown_) {
        // What the step writes (the closing line, a part's message) gets a clean line; the
        // progress line comes back below it.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
        // Forgetting the last write time lets the next Update() past its quarter-second wait, so
        // the erased line can return at once.
        lastNanos_ = 0;
    }
}

void ProgressLine::FrameComing() {
    if (startNanos_ != 0) return;
    // The capture's speed counts from its first frame, not from the unseen way to it.
    startNanos_ = MonotonicNanos();
    // Counting the wait from here holds the first line back a quarter of a second, when there is
    // some elapsed time to work out a speed from.
    lastNanos_ = startNanos_;
}

std::string ProgressText(const ProgressFigures& f, int columns) {
    // The retrace just captured counts as done. With first 100, last 300 and retrace 149, done is
    // 50 of 200, shown as 25.0 %.
    const std::int64_t done = f.retrace - f.first + 1;
    const int step = std::min(f.step + 1, f.steps);
    char line[256];
    // An unknown end (last -1) or an empty range takes the shorter form below, which also keeps
    // the percentage from dividing by zero.
    if (f.last > f.first) {
        const std::int64_t total = f.last - f.first;
        const double left =
            f.speed > 0 ? static_cast<double>(total - done) / machine::kRetracesPerSecond / f.speed
                        : 0;
        std::snprintf(line, sizeof line,
                      "capturing: step %d/%d %-12s %5.1f %%  %lld/%lld frames  %.1fx real time  "
                      "%s left ",
                      step, f.steps, f.name.c_str(),
                      100.0 * static_cast<double>(done) / static_cast<double>(total),
                      static_cast<long long>(done), static_cast<long long>(total), f.speed,
                      Clock(left).c_str());
    } else {
        std::snprintf(line, sizeof line,
                      "capturing: step %d/%d %-12s %lld frames  %.1fx real time ", step, f.steps,
                      f.name.c_str(), static_cast<long long>(done), f.speed);
    }
    std::string text = line;
    // The cut counts bytes and leaves the terminal's last column free. A width of 1 or less leaves
    // the text whole.
    if (columns > 1 && text.size() > static_cast<std::size_t>(columns - 1))
        text.resize(static_cast<std::size_t>(columns - 1));
    return text;
}

void ProgressLine::Update(std::int64_t retrace, std::int64_t first, std::int64_t last, bool force) {
    // Noted before the terminal check and the wait, so that Finish() can show the final frame even
    // when its own update was skipped.
    lastRetrace_ = retrace;
    if (!isatty(STDERR_FILENO)) return;
    const std::int64_t now = MonotonicNanos();
    if (!force && now - lastNanos_ < 250'000'000) return;
    lastNanos_ = now;
    const double elapsed = static_cast<double>(now - startNanos_) / 1e9;
    // Show time captured divided by wall time spent, where show time is the frame count over the
    // retrace rate; 0 while no time has passed.
    const double speed = elapsed > 0 ? static_cast<double>(retrace - first + 1) /
                                           machine::kRetracesPerSecond / elapsed
                                     : 0;
    winsize size{};
    const int columns =
        ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    const std::string text =
        ProgressText({step_, steps_, partName_, first, last, retrace, speed}, columns);
    // Back to the line's start, the text, and the rest of the line cleared.
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    shown_ = true;
}

void ProgressLine::Finish(std::int64_t first, std::int64_t last) {
    // Forcing the write gets past the wait. Without a line on screen nothing is drawn, so a
    // capture that never showed progress ends silently.
    if (shown_ && lastRetrace_ >= 0) Update(lastRetrace_, first, last, true);
    Break();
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

// A recording needs the show from retrace 0, even when a dumper with a later range runs beside it.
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
            // Set before the call and cleared after it, so the flag stays true exactly when
            // Capture() throws. A failed dump leaves it false, and Finish() then still reports an
            // error in closing the video.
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
    progress_.Update(retrace, FirstAsked(), LastAsked());
}

std::int64_t CaptureSink::FirstAsked() const {
    return std::max({show_.WantedFrom(), FramesFrom(), std::int64_t{0}});
}

std::int64_t CaptureSink::LastAsked() const {
    std::int64_t last = show_.Steps().Length();  // one past the last retrace
    std::int64_t end = show_.EndRetrace();
    // Frame dumps alone end with their range.
    if (!recorder_ && dumper_ && dumper_->LastRetrace() != INT64_MAX)
        end = std::min(end, dumper_->LastRetrace() + 1);
    // The earlier of the show's length and the requested end wins; a negative length means unknown
    // and gives way to a known end. With a length of 1000 and dumps alone up to retrace 499, the
    // result is 500.
    if (end != show::kNoFrames && (last < 0 || end < last)) last = end;
    return last;
}

bool CaptureSink::Finish(bool interrupted, std::string* error) {
    progress_.Finish(FirstAsked(), LastAsked());
    if (!recorder_) return true;
    const std::int64_t since = progress_.StartNanos() ? progress_.StartNanos() : openedNanos_;
    // Taken before the recorder is finished, so the time spent on frames still in flight does not
    // lower the reported speed. If no frame came, the time runs from the sink's construction.
    const double elapsed = static_cast<double>(MonotonicNanos() - since) / 1e9;
    // Encoding what is still in flight can take a while at large sizes and slow qualities: what
    // the launcher is doing is said at once.
    if (interrupted && !recorderFailed_ && recorder_->FrameCount() > 0) {
        std::fprintf(stderr,
                     "ZORVEN: finishing %s (Ctrl+C again leaves it cut short, playable up to "
                     "there)...\n",
                     recordPath_.c_str());
        std::fflush(stderr);
    }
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
    // Hundredths are cut, not rounded, and follow Clock()'s whole seconds: 75.5 seconds gives
    // "1:15.50".
    std::snprintf(text, sizeof text, "%s.%02d", Clock(seconds).c_str(),
                  static_cast<int>(std::fmod(seconds, 1.0) * 100));
    std::fprintf(stderr, "ZORVEN: %s %s: %s, %lld frames, %s, %.1fx real time\n",
                 interrupted ? "stopped early; finished" : "wrote", recordPath_.c_str(),
                 FileSize(size).c_str(), static_cast<long long>(frames), text,
                 elapsed > 0 ? seconds / elapsed : 0.0);
    return true;
}

}  // namespace host
