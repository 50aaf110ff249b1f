// Playing the steps, the closing line and its key wait, and taking the show back for a seek.
#include "launcher/show.h"

#include <signal.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "container/show_layout.h"
#include "launcher/checks.h"
#include "launcher/part_image.h"
#include "launcher/part_process.h"
#include "machine/host_side.h"
#include "machine/machine.h"

namespace launcher {

void SetRunningName(std::string_view name) {
    machine::SharedState& s = machine::State();
    std::snprintf(s.runningName, sizeof s.runningName, "%.*s", static_cast<int>(name.size()), name.data());
}

bool SameEntryName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

namespace {

// Ends a part the host no longer wants and waits for it, so that no process is left behind.
int EndPart(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Whether the closing line, written with attribute 07h, can be read on the screen as it is.
bool TextWouldShow(const machine::SharedState& s) {
    const bool textMode = s.pc.videoMode == machine::kModeText && s.pc.displayEnabled && machine::ScanLinesPerRow(s.pc.crtcMaxScanLine) == 16;
    return textMode && std::memcmp(s.pc.dac.reg[7], s.pc.dac.reg[0], 3) != 0;
}

}  // namespace

std::vector<Step> PlannedSteps(const container::Container& c, const Options& o) {
    std::vector<Step> steps;
    if (!o.only.empty()) {
        for (const auto& name : o.only) steps.push_back({c.Find(name), name});
        return steps;
    }
    // The cursor from the offset field of the last record, the part's offset from record b
    // counted from the end of the file: the container's own reading of its playlist.
    for (std::uint8_t b : c.Playlist()) {
        std::string name = b < c.Count() ? c.Directory()[b].name : "entry " + std::to_string(b);
        steps.push_back({b, name});
    }
    return steps;
}

Show::Show(const container::Container& c, const Options& options, std::vector<Step> steps, int machineFd,
           HostPump& pump, SurveyReport* report)
    : container_(c), options_(options), steps_(std::move(steps)), machineFd_(machineFd), pump_(pump), report_(report) {}

Show::StepEnd Show::RunStep(std::size_t k) {
    const Step& step = steps_[k];
    machine::SharedState& s = machine::State();
    const int launcherIndex = 0, playlistIndex = static_cast<int>(container_.Count()) - 1;
    auto skip = [&](const std::string& why) {
        std::fprintf(stderr, "ZORVEN: skipping %s: %s\n", step.name.c_str(), why.c_str());
        machine::TraceEvent("skip", std::to_string(step.index) + " " + why);
        return StepEnd::Next;
    };
    if (step.index < 0) return skip("no such entry in the container");
    if (step.index >= static_cast<int>(container_.Count())) return skip("past the end of the directory");
    if (step.index == launcherIndex) return skip("that is the launcher");
    if (step.index == playlistIndex) return skip("that is the playlist");
    auto image = container_.EntryBytes(static_cast<std::size_t>(step.index));
    ImageVerdict verdict = CheckPartImage(image);
    if (verdict != ImageVerdict::Part) return skip(std::string(Describe(verdict)));

    // The part runs under its directory name, whatever letter case --only used.
    const std::string& entryName = container_.Directory()[static_cast<std::size_t>(step.index)].name;
    s.heapUsed = 0;
    SetRunningName(entryName);
    machine::TraceEvent("start", entryName);
    StartedPart part = StartPart(image, entryName, machineFd_, s.traceFd);
    if (part.pid < 0) {
        SetRunningName(container::kLauncherEntry);
        return skip(part.error);
    }

    PartEnd end = pump_.WaitForPart(part.pid);
    int status = end.status;
    if (end.kind == PartEnd::Hung) {
        std::fprintf(stderr, "ZORVEN: %s made no machine call for %.1f s: ended\n", entryName.c_str(),
                     options_.partTimeoutSeconds);
        machine::TraceEvent("timeout", std::to_string(options_.partTimeoutSeconds));
        status = EndPart(part.pid);
    } else if (end.kind == PartEnd::Interrupted) {
        EndPart(part.pid);
        machine::TraceEvent("stopped");
        SetRunningName(container::kLauncherEntry);
        return StepEnd::Interrupted;
    }
    if (WIFSIGNALED(status)) {
        machine::TraceEvent("signal", std::to_string(WTERMSIG(status)));
        if (end.kind != PartEnd::Hung)
            std::fprintf(stderr, "ZORVEN: %s was ended by signal %d (%s); the show goes on\n", entryName.c_str(),
                     WTERMSIG(status), strsignal(WTERMSIG(status)));
    } else {
        machine::TraceEvent("exit", std::to_string(WEXITSTATUS(status)));
    }
    SetRunningName(container::kLauncherEntry);
    // Keys pressed during a part never reach the next one.
    machine::TraceEvent("flush", std::to_string(machine::FlushKeys()));
    return StepEnd::Next;
}

ShowOutcome Show::Play() {
    machine::SharedState& s = machine::State();
    const std::size_t n = steps_.size();
    kept_.clear();
    kept_.resize(n + 1);
    auto& kept = kept_;
    std::vector<std::string> names;
    for (const Step& step : steps_) names.push_back(step.name);
    pump_.SetPlannedSteps(names);

    std::size_t k = 0;
    for (;;) {
        if (!kept[k]) kept[k] = std::make_unique<machine::MachineSnapshot>();
        machine::SaveMachine(kept[k].get());
        // The step's first retrace is the next one the clock will pass.
        const std::int64_t first = kept[k]->nextRetrace;
        const std::string name = k < n ? steps_[k].name : "closing";
        pump_.StepStarted(static_cast<int>(k), static_cast<int>(n), name, first);
        if (report_) report_->Step(static_cast<int>(k), name, first);

        bool interrupted = false;
        if (k < n) {
            if (RunStep(k) == StepEnd::Next) {
                ++k;
                continue;
            }
            interrupted = true;
        } else {
            // The show is as long as its closing screen's 3 s; in the window that screen would
            // wait for ever, so a start past it is found here.
            const std::int64_t length = first + kClosingHoldRetraces;
            if (options_.start && options_.start->entry.empty() && !pump_.AnyFrame() && options_.start->retrace >= length &&
                pump_.HasWindow())
                return {ShowOutcome::PastTheEnd, 0, length};
            // The closing line, in whatever mode the last part left, and the key wait. No one
            // is there to press the key headless: the screen stays 3 s, then the wait answers
            // itself (unless scripted keys are still to come).
            if (closingSaid_) machine::TextWrite(kClosingLine);
            else machine::ConsoleWrite(kClosingLine);
            closingSaid_ = true;
            bool textMadeVisible = false;
            for (;;) {
                // A last part that leaves no text to be seen (graphics, the display off,
                // register 9 changed, the text colours black): its last picture stays a second,
                // then the text mode comes back with the closing line on it.
                if (!textMadeVisible && s.pc.nextRetrace >= first + kClosingTextAfterRetraces && !TextWouldShow(s)) {
                    textMadeVisible = true;
                    machine::SetVideoMode(machine::kModeText);
                    machine::TextWrite(kClosingLine);
                }
                if (machine::KeyAvailable()) {
                    machine::ReadKey();
                    break;
                }
                if (pump_.Pending().kind != Request::None) break;
                if (pump_.HasWindow() || s.scriptNext < s.scriptCount || s.pc.nextRetrace < first + kClosingHoldRetraces) {
                    machine::Delay(10);
                } else {
                    machine::TraceEvent("keyauto");
                    machine::PushKey(0x1C0D);
                }
            }
            interrupted = pump_.Pending().kind != Request::None;
        }
        if (!interrupted) break;
        Request r = pump_.TakeRequest();
        if (r.kind == Request::SeekBack) {
            k = Rewind(r.retrace, k);
            continue;
        }
        if (r.kind == Request::Quit) return {ShowOutcome::Quit, 0, 0};
        if (r.kind == Request::Stop) return {ShowOutcome::Stopped, r.signal, 0};
        return {ShowOutcome::Ended, 0, r.retrace};  // the end of --duration
    }
    const std::int64_t length = s.pc.nextRetrace;
    if (report_) report_->End(length);
    if (options_.start && !pump_.AnyFrame() && options_.start->entry.empty() && options_.start->retrace >= length)
        return {ShowOutcome::PastTheEnd, 0, length};
    return {ShowOutcome::Ended, 0, length};
}

std::size_t Show::Rewind(std::int64_t target, std::size_t current) {
    // The last step begun at or before the target: its start is where the machine goes back to.
    std::size_t k = 0;
    for (std::size_t j = 0; j <= current && j < kept_.size(); ++j)
        if (kept_[j] && kept_[j]->nextRetrace <= target) k = j;
    const machine::MachineSnapshot& from = *kept_[k];
    machine::RestoreMachine(from);
    pump_.RewindKeys(target, options_.keys, from.virtualNanos);
    pump_.WantFramesFrom(target);
    machine::TraceEvent("seek", std::to_string(target));
    return k;
}

}  // namespace launcher
