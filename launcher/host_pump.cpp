// Serving the host while the show runs: frames handed over by the machine, the window, the
// timeline keys, the capture's progress and the watch over a running part.
#include "launcher/host_pump.h"

#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "host/display.h"
#include "host/frame_dump.h"
#include "host/recorder.h"
#include "host/window.h"
#include "launcher/stop_signals.h"
#include "machine/machine.h"

namespace launcher {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kSeekStep = 5 * machine::kRetracesPerSecond;  // 5 s of the show

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kSecond + ts.tv_nsec;
}

void SleepNanos(std::int64_t nanos) {
    if (nanos <= 0) return;
    timespec ts{static_cast<time_t>(nanos / kSecond), static_cast<long>(nanos % kSecond)};
    nanosleep(&ts, nullptr);  // a signal cuts it short, which is what the loops want
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t nanos) {
    timespec ts{static_cast<time_t>(nanos / kSecond), static_cast<long>(nanos % kSecond)};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

std::string Clock(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    auto whole = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string FileSize(std::uintmax_t bytes) {
    char text[32];
    if (bytes >= 1'000'000'000) std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
    else if (bytes >= 1'000'000) std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
    return text;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(x) == std::toupper(y); });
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
        state_.clockMode = machine::ClockMode::Virtual;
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
        stepNames_.resize(static_cast<std::size_t>(steps) + 1);
    }
    stepFirst_[static_cast<std::size_t>(step)] = first;
    stepNames_[static_cast<std::size_t>(step)] = name;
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
    if (startAtEntry_ && step < steps && SameName(name, options_.start->entry)) {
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

void HostPump::Capture(std::int64_t retrace) {
    if (captureStartNanos_ == 0) {
        // The capture's speed counts from its first frame, not from the unseen way to it.
        captureStartNanos_ = MonotonicNanos();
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
        request_ = {Request::Stop, 0, 0};
        return;
    }
    ShowProgress(retrace, false);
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
            state_.script[state_.scriptNext] = {state_.virtualNanos.load(), code};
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

void HostPump::SeekTo(std::int64_t target, std::int64_t current) {
    if (std::int64_t length = ShowLength(); length > 0) target = std::min(target, length - 1);
    target = std::max<std::int64_t>(target, 0);
    overlayUntil_ = MonotonicNanos() + 2 * kSecond;
    anchored_ = false;
    seekAskedNanos_ = MonotonicNanos();
    if (target <= current) {
        // Back: the show is taken back to the start of the step that holds the target and
        // computed from there, unseen, up to it.
        request_ = {Request::SeekBack, target, 0};
    } else {
        WantFramesFrom(target);
    }
}

void HostPump::HandleWindowEvents(std::int64_t retrace) {
    lastPoll_ = MonotonicNanos();
    host::PollResult poll = window_->Poll();
    if (poll.quit) {
        request_ = {Request::Quit, 0, 0};
        return;
    }
    for (std::uint16_t code : poll.keys) typedKeys_.push_back(code);
    if (poll.screenshot) SaveScreenshot(shownRetrace_);
    for (host::TimelineKey key : poll.timeline) {
        switch (key) {
        case host::TimelineKey::PauseResume:
            paused_ = !paused_;
            anchored_ = false;
            overlayUntil_ = 0;
            break;
        case host::TimelineKey::StepRetrace:
            paused_ = true;
            stepOnce_ = true;
            break;
        default:
            if (retrace >= 0) TimelineSeek(key, retrace);  // nothing on screen yet to seek from
            break;
        }
    }
}

void HostPump::TimelineSeek(host::TimelineKey key, std::int64_t retrace) {
    switch (key) {
    case host::TimelineKey::ToBeginning:
        SeekTo(0, retrace);
        break;
    case host::TimelineKey::SeekBack:
        SeekTo(retrace - kSeekStep, retrace);
        break;
    case host::TimelineKey::SeekForward:
        SeekTo(retrace + kSeekStep, retrace);
        break;
    case host::TimelineKey::PartBack: {
        // Back to the start of this step, or to the one before when it has only just begun.
        std::int64_t first = StepFirst(step_);
        if (first < 0 || retrace - first < machine::kRetracesPerSecond) first = step_ > 0 ? StepFirst(step_ - 1) : 0;
        SeekTo(std::max<std::int64_t>(first, 0), retrace);
        break;
    }
    case host::TimelineKey::PartForward:
        if (step_ >= steps_) break;  // the closing line is the last step
        if (std::int64_t next = StepFirst(step_ + 1); next >= 0) {
            SeekTo(next, retrace);
        } else {
            // Not known yet: frames resume where the next step begins.
            overlayUntil_ = MonotonicNanos() + 2 * kSecond;
            seekAskedNanos_ = MonotonicNanos();
            anchored_ = false;
            seekToNextStep_ = true;
            state_.captureFrom = INT64_MAX;
        }
        break;
    default:
        break;
    }
}

void HostPump::ShowInWindow(std::int64_t retrace) {
    host::TakeSnapshot(state_, snapshot_.get());
    if (survey_) survey_->Poll();
    // After a start, a seek or a single step the frame shows at once; else at its time.
    const bool immediate = stepOnce_ || !anchored_;
    stepOnce_ = false;
    if (!anchored_) {
        anchored_ = true;
        anchorRetrace_ = retrace;
        anchorNanos_ = MonotonicNanos();
    }
    bool shown = false;
    for (;;) {
        const std::int64_t now = MonotonicNanos();
        const std::int64_t due = anchorNanos_ + (retrace - anchorRetrace_) * kSecond / machine::kRetracesPerSecond;
        if (immediate || shown || paused_ || now >= due) {
            host::TimelineOverlay bar;
            const bool withBar = paused_ || now < overlayUntil_;
            if (withBar) bar = Overlay(retrace);
            window_->Show(*snapshot_, withBar ? &bar : nullptr);
            shown = true;
            shownRetrace_ = retrace;
            if (seekAskedNanos_ != 0) {
                // How long the seek took, from the key to its frame on the screen.
                if (machine::Tracing()) {
                    char args[48];
                    std::snprintf(args, sizeof args, "%lld %.1f", static_cast<long long>(retrace),
                                  static_cast<double>(MonotonicNanos() - seekAskedNanos_) / 1e6);
                    machine::TraceEvent("seekshown", args);
                }
                seekAskedNanos_ = 0;
            }
        }
        if (shown && !paused_) {
            // Far behind (the machine was held up): the clock starts again from here.
            if (now - due > 100'000'000) {
                anchorRetrace_ = retrace;
                anchorNanos_ = now;
            }
            return;
        }
        HandleWindowEvents(retrace);
        if (int sig = StopSignal(); sig != 0 && request_.kind == Request::None) request_ = {Request::Stop, 0, sig};
        if (request_.kind != Request::None) return;
        if (state_.captureFrom > retrace) return;  // seeking forward: on to the target, unseen
        if (paused_ && stepOnce_) return;          // one retrace on; the next shows at once
        if (!paused_ && !anchored_) {
            // Resumed: this frame counts as due now.
            anchored_ = true;
            anchorRetrace_ = retrace;
            anchorNanos_ = MonotonicNanos();
            continue;
        }
        SleepNanos(paused_ ? 10'000'000 : std::clamp<std::int64_t>(due - now, 0, 20'000'000));
    }
}

host::TimelineOverlay HostPump::Overlay(std::int64_t retrace) const {
    host::TimelineOverlay o;
    o.length = std::max<std::int64_t>(ShowLength(), retrace + 1);
    o.position = retrace;
    o.paused = paused_;
    for (int i = 0; i <= steps_; ++i) {
        const std::int64_t first = StepFirst(i);
        if (first < 0) continue;
        std::int64_t end = -1;
        for (int j = i + 1; j <= steps_ && end < 0; ++j) end = StepFirst(j);
        if (end < 0) end = o.length;
        std::string name = static_cast<std::size_t>(i) < stepNames_.size() ? stepNames_[static_cast<std::size_t>(i)] : "";
        if (name.empty()) name = static_cast<std::size_t>(i) < plannedNames_.size() ? plannedNames_[static_cast<std::size_t>(i)] : "closing";
        if (end > first) o.parts.push_back({name, first, end});
    }
    return o;
}

void HostPump::SaveScreenshot(std::int64_t retrace) {
    // A screenshot is a frame dump of the retrace on screen now, kept in screenshots/.
    try {
        host::FrameDumper shots("screenshots", retrace, retrace);
        shots.Capture(retrace, state_);
        std::fprintf(stderr, "ZORVEN: screenshot %s\n", shots.FramePath(retrace).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZORVEN: no screenshot: %s\n", e.what());
    }
}

void HostPump::ShowProgress(std::int64_t retrace, bool force) {
    // Long captures show where they are, on a terminal only, a few times a second.
    if (!isatty(STDERR_FILENO)) return;
    const std::int64_t now = MonotonicNanos();
    if (!force && now - lastProgressNanos_ < 250'000'000) return;
    lastProgressNanos_ = now;
    if (survey_) survey_->Poll();
    const std::int64_t first = std::max(wantedFrom_, std::int64_t{0});
    std::int64_t last = ShowLength();  // one past the last retrace
    if (endRetrace_ != INT64_MAX && (last < 0 || endRetrace_ < last)) last = endRetrace_;
    const std::int64_t done = retrace - first + 1;
    const double elapsed = static_cast<double>(now - captureStartNanos_) / 1e9;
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
        std::snprintf(line, sizeof line, "\rcapturing: step %d/%d %-12s %lld frames  %.1fx real time ",
                      std::min(step_ + 1, steps_), steps_, partName_.c_str(), static_cast<long long>(done), speed);
    }
    std::fputs(line, stderr);
    progressShown_ = true;
}

bool HostPump::Finish(bool interrupted, std::string* error) {
    if (progressShown_) std::fputc('\n', stderr);
    progressShown_ = false;
    if (!recorder_) return true;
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
    std::snprintf(text, sizeof text, "%s.%02d", Clock(seconds).c_str(),
                  static_cast<int>(std::fmod(seconds, 1.0) * 100));
    std::fprintf(stderr, "ZORVEN: %s %s: %s, %lld frames, %s, %.1fx real time\n",
                 interrupted ? "stopped early; finished" : "wrote", options_.recordPath.c_str(),
                 FileSize(size).c_str(), static_cast<long long>(frames), text,
                 elapsed > 0 ? seconds / elapsed : 0.0);
    return true;
}

}  // namespace launcher
