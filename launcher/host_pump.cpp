// Serving the host while the show runs: what the options open, the frames handed over by the
// machine, the typed keys, the watch over a running part. The window's side is in
// host_pump_window.cpp, the capture's in host_pump_capture.cpp.
#include "launcher/host_pump.h"

#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/display.h"
#include "host/frame_dump.h"
#include "host/recorder.h"
#include "host/window.h"
#include "launcher/show.h"
#include "launcher/stop_signals.h"
#include "launcher/wall_clock.h"
#include "machine/machine.h"

namespace launcher {

namespace {

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t nanos) {
    timespec ts{static_cast<time_t>(nanos / kSecond), static_cast<long>(nanos % kSecond)};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace

HostPump::HostPump(const Options& options, machine::SharedState& state)
    : options_(options), state_(state), snapshot_(std::make_unique<host::DisplaySnapshot>()) {}

HostPump::~HostPump() = default;

bool HostPump::Open(std::string* error) {
    try {
        const bool captureAsked = !options_.framesDir.empty() || !options_.recordPath.empty();
        if (options_.display != Display::Headless && !captureAsked) {
            std::string whyNot;
            host::WindowSettings settings;
            settings.renderer = options_.renderer == Renderer::Gpu        ? host::RendererChoice::Gpu
                                : options_.renderer == Renderer::Software ? host::RendererChoice::Software
                                                                          : host::RendererChoice::Auto;
            settings.scale = host::ParseScaleMode(options_.scale).value_or(host::ScaleMode::Sharp);
            settings.fullscreen = options_.fullscreen;
            settings.width = options_.windowWidth;
            settings.height = options_.windowHeight;
            window_ = host::Window::Open(settings, &whyNot);
            if (!window_ && options_.display == Display::Window) {
                *error = "cannot open a window: " + whyNot;
                return false;
            }
            if (!window_) {
                // No display: what would play unseen is recorded instead, so that the run ends
                // with something to watch.
                options_.recordPath = std::filesystem::absolute(options_.fallbackRecordPath).string();
                if (whyNot.rfind("no display", 0) != 0) whyNot = "no display: " + whyNot;
                std::fprintf(stderr,
                             "ZORVEN: %s; recording the show to %s instead (--record FILE chooses the "
                             "file, --headless plays without output, --window insists on a window)\n",
                             whyNot.c_str(), options_.recordPath.c_str());
            }
        }
        if (!options_.framesDir.empty())
            dumper_ = std::make_unique<host::FrameDumper>(options_.framesDir, options_.firstFrame, options_.lastFrame);
        if (!options_.recordPath.empty())
            recorder_ = std::make_unique<host::Recorder>(
                options_.recordPath,
                host::RecordSettings{options_.recordWidth, options_.recordHeight, options_.recordQuality});
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    startNanos_ = MonotonicNanos();
    std::int64_t first = 0;
    if (options_.start && !options_.start->entry.empty()) {
        startAtEntry_ = true;
        first = INT64_MAX;  // from where that part begins
    } else if (options_.start) {
        first = options_.start->retrace;
    }
    if (options_.duration && !startAtEntry_) endRetrace_ = first + *options_.duration;
    WantFramesFrom(first);
    return true;
}

void HostPump::SetSurvey(std::unique_ptr<Survey> survey) { survey_ = std::move(survey); }

void HostPump::WantFramesFrom(std::int64_t first) {
    wantedFrom_ = first;
    // Headless without capture nothing is handed over but the end of --duration.
    const bool frames = HasWindow() || Capturing();
    std::int64_t from = frames ? first : endRetrace_;
    // Frame dumps alone need nothing before their range.
    if (frames && !HasWindow() && !recorder_) from = std::max(from, options_.firstFrame);
    state_.captureFrames = (frames || endRetrace_ != INT64_MAX) ? 1 : 0;
    state_.captureFrom = from;
}

void HostPump::StepStarted(int step, int steps, const std::string& name, std::int64_t first) {
    if (stepFirst_.size() < static_cast<std::size_t>(steps) + 1) {
        stepFirst_.resize(static_cast<std::size_t>(steps) + 1, -1);
    }
    stepFirst_[static_cast<std::size_t>(step)] = first;
    step_ = step;
    steps_ = steps;
    partName_ = name;
    if (progressShown_) {
        // What the step writes (the closing line, a part's message) gets a clean line; the
        // progress line comes back below it.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progressShown_ = false;
        lastProgressNanos_ = 0;
    }
    framesTaken_ = 0;
    state_.frameReady = 0;
    state_.frameTaken = 0;
    if (seekToNextStep_) {
        seekToNextStep_ = false;
        WantFramesFrom(first);
    }
    if (startAtEntry_ && step < steps && SameEntryName(name, options_.start->entry)) {
        startAtEntry_ = false;
        if (options_.duration) endRetrace_ = first + *options_.duration;
        WantFramesFrom(first);
    }
}

void HostPump::RewindKeys(std::int64_t target, const std::vector<ScriptedKey>& scripted, std::int64_t nanos) {
    std::erase_if(keyLog_, [target](const auto& k) { return k.first >= target; });
    typedKeys_.clear();
    // The script again: the scripted keys and the typed ones that are kept, in time order (a
    // typed key after the scripted ones of its moment, as it came), those up to `nanos` used.
    std::vector<machine::KeyEntry> keys;
    for (const ScriptedKey& k : scripted) keys.push_back({k.atNanos, k.code});
    for (const auto& [retrace, code] : keyLog_) keys.push_back({machine::RetraceStart(retrace), code});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.atNanos < b.atNanos; });
    if (keys.size() > machine::kMaxScriptedKeys) keys.resize(machine::kMaxScriptedKeys);
    state_.scriptCount = static_cast<std::uint32_t>(keys.size());
    state_.scriptNext = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        state_.script[i] = keys[i];
        if (keys[i].atNanos <= nanos) state_.scriptNext = static_cast<std::uint32_t>(i + 1);
    }
}

void HostPump::SetPlannedSteps(std::vector<std::string> names) { plannedNames_ = std::move(names); }

Request HostPump::TakeRequest() {
    Request r = request_;
    request_ = {};
    return r;
}

PartEnd HostPump::WaitForPart(pid_t pid) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto timeout = static_cast<std::int64_t>(options_.partTimeoutSeconds * 1e9);
    std::uint32_t beat = state_.heartbeat.load();
    std::int64_t beatAt = MonotonicNanos();
    PartEnd end;
    for (;;) {
        if (int sig = StopSignal(); sig != 0 && request_.kind == Request::None) request_ = {Request::Stop, 0, sig};
        if (request_.kind != Request::None) {
            end.kind = PartEnd::Interrupted;
            break;
        }
        const std::uint32_t ready = state_.frameReady.load();
        if (ready != framesTaken_) {
            OnFrame(state_.capturedRetrace);
            if (request_.kind != Request::None) continue;  // the part is ended, not released
            framesTaken_ = ready;
            state_.frameTaken.store(ready);
            FutexWake(state_.frameTaken);
            beat = state_.heartbeat.load();
            beatAt = MonotonicNanos();
            continue;
        }
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            end.status = status;
            break;
        }
        // The watch: a part that makes no machine call for the time limit hangs.
        const std::int64_t now = MonotonicNanos();
        if (std::uint32_t b = state_.heartbeat.load(); b != beat) {
            beat = b;
            beatAt = now;
        } else if (now - beatAt > timeout) {
            end.kind = PartEnd::Hung;
            break;
        }
        if (window_ && now - lastPoll_ > 20'000'000) {
            HandleWindowEvents(shownRetrace_);
            if (request_.kind != Request::None) continue;
        }
        if (state_.captureFrames) {
            FutexWait(state_.frameReady, ready, window_ ? 5'000'000 : 20'000'000);
            if (state_.frameReady.load() == ready && pidfd >= 0) {
                pollfd p{pidfd, POLLIN, 0};
                poll(&p, 1, 0);
            }
        } else if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, 200);
        } else {
            SleepNanos(10'000'000);
        }
    }
    if (pidfd >= 0) close(pidfd);
    return end;
}

void HostPump::OnFrame(std::int64_t retrace) {
    if (request_.kind != Request::None) return;
    if (retrace >= endRetrace_) {
        request_ = {Request::End, retrace, 0};
        return;
    }
    if (int sig = StopSignal()) {
        request_ = {Request::Stop, 0, sig};
        return;
    }
    if (retrace < state_.captureFrom) return;  // handed over before a seek forward took hold
    DeliverTypedKeys(retrace);
    ++framesSeen_;
    if (window_) ShowInWindow(retrace);
    else if (Capturing()) Capture(retrace);
}

// Keys typed into the show go into the key buffer as a retrace is handed over, and are kept
// with it, so that a replay of the show meets them at the same moment.
void HostPump::DeliverTypedKeys(std::int64_t retrace) {
    for (std::uint16_t code : typedKeys_) {
        machine::PushKey(code);
        keyLog_.emplace_back(retrace, code);
        if (machine::Tracing()) {
            char args[8];
            std::snprintf(args, sizeof args, "%04X", code);
            machine::TraceEvent("keytyped", args);
        }
        // In the machine's script as a key that has come already: it stays in order with the
        // scripted keys, and a seek back before it takes it out again.
        if (state_.scriptCount < machine::kMaxScriptedKeys) {
            for (std::uint32_t i = state_.scriptCount; i > state_.scriptNext; --i) state_.script[i] = state_.script[i - 1];
            state_.script[state_.scriptNext] = {state_.pc.virtualNanos, code};
            ++state_.scriptCount;
            ++state_.scriptNext;
        }
    }
    typedKeys_.clear();
}

std::int64_t HostPump::StepFirst(int step) const {
    if (step >= 0 && static_cast<std::size_t>(step) < stepFirst_.size() && stepFirst_[static_cast<std::size_t>(step)] >= 0)
        return stepFirst_[static_cast<std::size_t>(step)];
    if (survey_ && step >= 0 && static_cast<std::size_t>(step) < survey_->StepFirst().size())
        return survey_->StepFirst()[static_cast<std::size_t>(step)];
    return -1;
}

std::int64_t HostPump::ShowLength() const { return survey_ ? survey_->Length() : -1; }

}  // namespace launcher
