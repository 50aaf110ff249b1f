// Serving the host while the show runs.
#include "launcher/host_pump.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "host/frame_dump.h"
#include "host/recorder.h"
#include "host/window.h"
#include "machine/machine.h"

namespace launcher {

namespace {

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, long nanos) {
    timespec ts{0, nanos};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace

HostPump::HostPump(const Options& options, machine::SharedState& state) : options_(options), state_(state) {}

HostPump::~HostPump() = default;

bool HostPump::Open(std::string* error) {
    try {
        if (options_.display != Display::Headless) {
            std::string whyNot;
            window_ = host::Window::Open(&whyNot);
            if (!window_ && options_.display == Display::Window) {
                *error = "cannot open a window: " + whyNot;
                return false;
            }
        }
        if (window_) {
            state_.clockMode = machine::ClockMode::RealTime;
            state_.realEpochNanos = MonotonicNanos();
        } else {
            state_.clockMode = machine::ClockMode::Virtual;
        }
        if (!options_.framesDir.empty())
            dumper_ = std::make_unique<host::FrameDumper>(options_.framesDir, options_.firstFrame, options_.lastFrame);
        if (!options_.recordPath.empty()) recorder_ = std::make_unique<host::Recorder>(options_.recordPath);
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    state_.captureFrames = Capturing() ? 1 : 0;
    return true;
}

void HostPump::CaptureRetrace(std::int64_t index) {
    if (dumper_) dumper_->Capture(index, state_);
    if (recorder_) recorder_->Capture(state_);
    ShowProgress(index);
}

bool HostPump::Service(int timeoutMs) {
    if (Capturing()) {
        std::uint32_t ready = state_.frameReady.load();
        if (ready == framesTaken_ && !RealTime()) {
            FutexWait(state_.frameReady, ready, static_cast<long>(timeoutMs) * 1'000'000);
            ready = state_.frameReady.load();
        }
        if (ready != framesTaken_) {
            try {
                CaptureRetrace(state_.capturedRetrace);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "\nZORVEN: capture failed: %s\n", e.what());
                return false;
            }
            framesTaken_ = ready;
            state_.frameTaken.store(ready);
            FutexWake(state_.frameTaken);
        }
    }
    if (RealTime()) {
        host::PollResult poll = window_->Poll();
        if (poll.quit) return false;
        for (std::uint16_t code : poll.keys) machine::PushKey(code);
        if (poll.screenshot) SaveScreenshot();
        std::int64_t now = MonotonicNanos();
        if (now - lastPresent_ >= 1'000'000'000 / 70) {
            window_->Present(state_);
            lastPresent_ = now;
        } else {
            usleep(static_cast<useconds_t>(timeoutMs < 2 ? timeoutMs * 1000 : 2000));
        }
    }
    return true;
}

void HostPump::SaveScreenshot() {
    // A screenshot is a frame dump of the retrace on screen now, kept in screenshots/.
    std::int64_t retrace = machine::RetraceIndexAt(machine::Now());
    try {
        host::FrameDumper shots("screenshots", retrace, retrace);
        shots.Capture(retrace, state_);
        std::fprintf(stderr, "ZORVEN: screenshot %s\n", shots.FramePath(retrace).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZORVEN: no screenshot: %s\n", e.what());
    }
}

void HostPump::SetCurrentPart(const std::string& name, int step, int steps) {
    partName_ = name;
    step_ = step;
    steps_ = steps;
    framesTaken_ = 0;
}

void HostPump::ShowProgress(std::int64_t retrace) {
    // Long captures show where they are, on a terminal only, once a second of show time.
    if (!isatty(STDERR_FILENO) || retrace - lastProgress_ < 70) return;
    lastProgress_ = retrace;
    std::fprintf(stderr, "\rcapturing: step %d/%d %-12s retrace %lld (%lld:%02lld)", step_, steps_, partName_.c_str(),
                 static_cast<long long>(retrace), static_cast<long long>(retrace / 70 / 60),
                 static_cast<long long>(retrace / 70 % 60));
    progressShown_ = true;
}

bool HostPump::Finish(std::string* error) {
    if (progressShown_) std::fputc('\n', stderr);
    try {
        if (recorder_) recorder_->Finish();
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    return true;
}

}  // namespace launcher
