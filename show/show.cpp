// Playing the steps, the closing line and its key wait, and taking the show back for a seek.
#include "show/show.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "container/show_layout.h"
#include "machine/machine.h"

namespace show {

void SetRunningName(machine::SharedState& s, std::string_view name) {
    std::snprintf(s.runningName, sizeof s.runningName, "%.*s", static_cast<int>(name.size()),
                  name.data());
}

namespace {

// Whether the closing line, written with attribute 07h, can be read on the screen as it is.
bool TextWouldShow(const machine::SharedState& s) {
    const bool textMode = s.pc.videoMode == machine::kModeText && s.pc.displayEnabled &&
                          machine::ScanLinesPerRow(s.pc.crtcMaxScanLine) == 16;
    return textMode && std::memcmp(s.pc.dac.reg[7], s.pc.dac.reg[0], 3) != 0;
}

std::vector<std::string> Names(const std::vector<Step>& steps) {
    std::vector<std::string> names;
    for (const Step& step : steps) names.push_back(step.name);
    return names;
}

}  // namespace

Show::Show(const container::Container& c, const Settings& settings, machine::SharedState& state,
           PartRunner& runner)
    : container_(c),
      settings_(settings),
      state_(state),
      runner_(runner),
      steps_(show::PlannedSteps(c, settings.only)),
      names_(Names(steps_)),
      table_(static_cast<int>(steps_.size())),
      keys_(settings.keys) {
    keys_.LoadScript(state_, -1);
}

Show::~Show() {
    machine::SetLocalFrameSink(nullptr);
}

// --- Asked by a backend ------------------------------------------------------------------------

bool Show::Seek(SeekKey key) {
    if (request_.kind != Request::None && request_.kind != Request::SeekBack)
        return false;                              // ending
    if (position_ < 0 && !seeking_) return false;  // nothing handed over yet to seek from
    const std::int64_t from = seeking_ ? seekTarget_ : position_;
    return SeekToTarget(ResolveSeek(key, from, step_, Steps()));
}

bool Show::SeekTo(std::int64_t retrace) {
    if (request_.kind != Request::None && request_.kind != Request::SeekBack) return false;
    if (position_ < 0 && !seeking_) return false;
    return SeekToTarget(SeekToRetrace(retrace, Steps()));
}

bool Show::SeekToTarget(const SeekTarget& target) {
    if (target.kind == SeekTarget::None) return false;
    if (survey_) survey_->Poll();
    if (target.kind == SeekTarget::NextStep) {
        // Frames resume where the next step begins.
        seekToNextStep_ = true;
        seeking_ = false;
        SetCapture(captureFrames_, kNoFrames);
        return true;
    }
    // Back (also from a target not reached yet: the machine may be past the new one already):
    // the show is taken back to the start of the step that holds the target and computed from
    // there, unseen, up to it. Forward: frames are handed over again from the target on.
    // A seek back not begun yet is only given its new target.
    bool back = seeking_ ? target.retrace < seekTarget_ : target.retrace <= position_;
    // Forward, a checkpoint well past where the show is now (the running part's, or the
    // survey's in a later step) beats computing up to the target.
    if (!back) {
        const PartRunner::Checkpoint c =
            runner_.CheckpointAtOrBefore(target.retrace, keys_.ScriptedOnlyBefore());
        back = c.index >= 0 && c.nextRetrace > position_ + kCheckpointRetraces;
    }
    seekToNextStep_ = false;
    seeking_ = true;
    seekTarget_ = target.retrace;
    if (back && !KeptAtOrBefore(target.retrace, static_cast<std::size_t>(step_)))
        return false;  // no machine kept to go back from
    if (back || request_.kind == Request::SeekBack)
        request_ = {Request::SeekBack, target.retrace, 0};
    else
        WantFramesFrom(target.retrace);
    return true;
}

void Show::Type(std::uint16_t code) {
    typed_.push_back(code);
}

void Show::Quit() {
    if (request_.kind == Request::None || request_.kind == Request::SeekBack)
        request_ = {Request::Quit, 0, 0};
}

void Show::Stop(int signal) {
    if (request_.kind == Request::None || request_.kind == Request::SeekBack)
        request_ = {Request::Stop, 0, signal};
}

bool Show::LetGo(std::int64_t retrace) {
    // A backend holding a frame (paused) asks this all the while: the survey's end is heard.
    if (survey_) survey_->Poll();
    return Interrupted() || captureFrom_ > retrace;
}

BarModel Show::Bar(bool paused) {
    return MakeBar(Steps(), names_, position_, paused, reached_);
}

// --- Frames ------------------------------------------------------------------------------------

void Show::WantFramesFrom(std::int64_t first) {
    wantedFrom_ = first;
    // Without a sink that wants frames nothing is handed over but the end of --duration.
    const std::int64_t sinkFrom = sink_->FramesFrom();
    const bool frames = sinkFrom != kNoFrames;
    SetCapture(frames || endRetrace_ != kNoFrames,
               frames ? std::max(first, sinkFrom) : endRetrace_);
}

// Which retraces the machine hands over: kept here too, because a part can write anything into
// the machine and the launcher puts them back after each part.
void Show::SetCapture(bool frames, std::int64_t from) {
    captureFrames_ = frames;
    captureFrom_ = from;
    state_.captureFrames = frames ? 1 : 0;
    state_.captureFrom = from;
}

void Show::Frame(std::int64_t retrace) {
    if (request_.kind != Request::None) return;
    if (retrace >= endRetrace_) {
        request_ = {Request::End, retrace, 0};
        return;
    }
    if (int sig = runner_.StopAsked()) {
        request_ = {Request::Stop, 0, sig};
        return;
    }
    if (retrace < captureFrom_) return;  // handed over before a seek forward took hold
    // What the survey has learned is taken as each frame is handed over, so that what a backend
    // shows of the table holds still while it holds a frame (a paused bar does not move).
    if (survey_) survey_->Update(table_);
    DeliverTypedKeys(retrace);
    ++framesSeen_;
    position_ = retrace;
    reached_ = std::max(reached_, retrace);
    if (seeking_ && retrace >= seekTarget_) seeking_ = false;
    sink_->Frame(retrace, state_);
}

bool Show::Interrupted() {
    if (int sig = runner_.StopAsked(); sig != 0 && request_.kind == Request::None)
        request_ = {Request::Stop, 0, sig};
    return request_.kind != Request::None;
}

// Keys typed into the show go into the key buffer as a retrace is handed over, and are kept with
// it, so that a replay of the show meets them at the same moment.
void Show::DeliverTypedKeys(std::int64_t retrace) {
    if (typed_.empty()) return;
    for (std::uint16_t code : typed_) {
        machine::PushKey(code);
        keys_.Typed(retrace, code);
        if (machine::Tracing()) {
            char args[8];
            std::snprintf(args, sizeof args, "%04X", code);
            machine::TraceEvent("keytyped", args);
        }
    }
    typed_.clear();
    // The checkpoints made after this retrace hold a show without these keys.
    runner_.DropCheckpointsAfter(retrace);
    runner_.SurveyedUpTo(keys_.ScriptedOnlyBefore());
    // In the machine's script as keys that have come already: they stay in order with the
    // scripted keys, and a seek back before them takes them out again.
    keys_.LoadScript(state_, machine::RetraceStart(retrace));
}

// --- Steps -------------------------------------------------------------------------------------

void Show::StepStarted(int k, std::int64_t first) {
    const int n = static_cast<int>(steps_.size());
    const std::string& name = k < n ? steps_[static_cast<std::size_t>(k)].name : "closing";
    table_.Met(k, first);
    step_ = k;
    sink_->StepStarted({k, n, name, first});
    if (seekToNextStep_) {
        seekToNextStep_ = false;
        seeking_ = true;
        seekTarget_ = first;
        WantFramesFrom(first);
    }
    if (startAtEntry_ && k < n && SameEntryName(name, settings_.start->entry)) {
        startAtEntry_ = false;
        if (settings_.duration) endRetrace_ = first + *settings_.duration;
        WantFramesFrom(first);
    }
}

Show::StepEnd Show::RunStep(std::size_t k) {
    const Step& step = steps_[k];
    const int launcherIndex = 0, playlistIndex = static_cast<int>(container_.Count()) - 1;
    auto skip = [&](const std::string& why) {
        std::fprintf(stderr, "ZORVEN: skipping %s: %s\n",
                     container::PrintableName(step.name).c_str(), why.c_str());
        machine::TraceEvent("skip", std::to_string(step.index) + " " + why);
        return StepEnd::Next;
    };
    if (step.index < 0) return skip("no such entry in the container");
    if (step.index >= static_cast<int>(container_.Count()))
        return skip("past the end of the directory");
    if (step.index == launcherIndex) return skip("that is the launcher");
    if (step.index == playlistIndex) return skip("that is the playlist");
    auto image = container_.EntryBytes(static_cast<std::size_t>(step.index));
    if (std::string why = runner_.Refuse(image); !why.empty()) return skip(why);

    // The part runs under its directory name, whatever letter case --only used.
    const std::string& entryName =
        container_.Directory()[static_cast<std::size_t>(step.index)].name;
    state_.heapUsed = 0;
    SetRunningName(state_, entryName);
    runner_.KeepCheckpoints(sink_->Watched() ? kCheckpointRetraces : 0);
    state_.checkpointStep = static_cast<std::int32_t>(k);
    const PartRunner::Checkpoint resume = resume_;
    resume_ = {};
    const bool entered = entered_;
    entered_ = false;
    bool resumed = false;
    if (resume.index >= 0) {
        resumed = runner_.Resume(resume).empty();
        if (resumed) {
            machine::TraceEvent("checkpoint", entryName + " " + std::to_string(resume.nextRetrace));
        } else if (entered) {
            // Entered without this step's start: the seek is made once more, from what is left.
            SetRunningName(state_, container::kLauncherEntry);
            request_ = {Request::SeekBack, resumeTarget_, 0};
            return StepEnd::Interrupted;
        } else {
            // The checkpoint is gone: the part starts again from the step's start.
            machine::RestoreMachine(*kept_[k]);
            keys_.LoadScript(state_, kept_[k]->virtualNanos);
            SetCapture(captureFrames_, captureFrom_);
            state_.heapUsed = 0;
        }
    }
    if (!resumed) {
        machine::TraceEvent("start", entryName);
        if (std::string why = runner_.Start(image, entryName); !why.empty()) {
            SetRunningName(state_, container::kLauncherEntry);
            return skip(why);
        }
    }

    PartEnd end = runner_.Wait(*this);
    const PartEnd::Kind how = end.kind;
    if (how == PartEnd::Hung || how == PartEnd::Interrupted) end = runner_.End();
    // The checkpoints of a part that has ended are of no more use; one ended for a seek may
    // resume from them.
    if (how != PartEnd::Interrupted) runner_.DropCheckpoints();
    // The part is gone: the machine is taken back before the launcher reads what it left.
    machine::ReclaimMachine();
    SetCapture(captureFrames_, captureFrom_);
    if (how == PartEnd::Interrupted) {
        machine::TraceEvent("stopped");
        SetRunningName(state_, container::kLauncherEntry);
        return StepEnd::Interrupted;
    }
    if (how == PartEnd::Hung) {
        std::fprintf(stderr, "ZORVEN: %s made no machine call for %.1f s: ended\n",
                     container::PrintableName(entryName).c_str(), settings_.partTimeoutSeconds);
        machine::TraceEvent("timeout", std::to_string(settings_.partTimeoutSeconds));
    }
    if (end.kind == PartEnd::Crashed)
        machine::TraceEvent("crash", end.why);
    else
        machine::TraceEvent(end.kind == PartEnd::Signalled ? "signal" : "exit",
                            std::to_string(end.code));
    if (how == PartEnd::Signalled)
        std::fprintf(stderr, "ZORVEN: %s was ended by signal %d (%s); the show goes on\n",
                     container::PrintableName(entryName).c_str(), end.code, end.why.c_str());
    if (how == PartEnd::Crashed)
        std::fprintf(stderr, "ZORVEN: %s crashed (%s); the show goes on\n",
                     container::PrintableName(entryName).c_str(), end.why.c_str());
    SetRunningName(state_, container::kLauncherEntry);
    // Keys pressed during a part never reach the next one.
    machine::TraceEvent("flush", std::to_string(machine::FlushKeys()));
    return StepEnd::Next;
}

// The closing line, in whatever mode the last part left, and the key wait. No one is there to
// press the key without a watcher: the screen stays 3 s, then the wait answers itself (unless
// scripted keys are still to come). True when it ended by a key, false when interrupted.
bool Show::CloseShow(std::int64_t first) {
    if (closingSaid_)
        machine::TextWrite(kClosingLine);
    else
        machine::ConsoleWrite(kClosingLine);
    closingSaid_ = true;
    bool textMadeVisible = false;
    for (;;) {
        // A last part that leaves no text to be seen (graphics, the display off, register 9
        // changed, the text colours black): its last picture stays a second, then the text mode
        // comes back with the closing line on it.
        if (!textMadeVisible && state_.pc.nextRetrace >= first + kClosingTextAfterRetraces &&
            !TextWouldShow(state_)) {
            textMadeVisible = true;
            machine::SetVideoMode(machine::kModeText);
            machine::TextWrite(kClosingLine);
        }
        if (machine::KeyAvailable()) {
            machine::ReadKey();
            return true;
        }
        if (request_.kind != Request::None) return false;
        if (sink_->Watched() || state_.scriptNext < state_.scriptCount ||
            state_.pc.nextRetrace < first + kClosingHoldRetraces) {
            machine::Delay(10);
        } else {
            machine::TraceEvent("keyauto");
            machine::PushKey(0x1C0D);
        }
    }
}

ShowOutcome Show::Play(FrameSink& sink) {
    sink_ = &sink;
    // In this process there is no one to hand a frame to across processes: while the show
    // itself waits in virtual time (the closing key wait), each retrace passed comes here.
    machine::SetLocalFrameSink([this](std::int64_t retrace) { Frame(retrace); });
    std::int64_t first0 = 0;
    if (settings_.start && !settings_.start->entry.empty()) {
        startAtEntry_ = true;
        first0 = kNoFrames;  // from where that part begins
    } else if (settings_.start) {
        first0 = settings_.start->retrace;
    }
    if (settings_.duration && !startAtEntry_) endRetrace_ = first0 + *settings_.duration;
    WantFramesFrom(first0);

    const std::size_t n = steps_.size();
    kept_.clear();
    kept_.resize(n + 1);
    keptCount_ = 0;
    keepEvery_ = 1;
    runner_.SurveyedUpTo(keys_.ScriptedOnlyBefore());
    std::size_t k = 0;
    for (;;) {
        // A step entered at one of the survey's checkpoints begins where the survey met it.
        std::int64_t first = entered_ ? table_.First(static_cast<int>(k)) : KeepMachine(k);
        if (entered_ && first < 0) first = resume_.nextRetrace;
        StepStarted(static_cast<int>(k), first);

        bool interrupted = false;
        if (k < n) {
            if (RunStep(k) == StepEnd::Next) {
                ++k;
                continue;
            }
            interrupted = true;
        } else {
            // The show is as long as its closing screen's 3 s; with a watcher that screen would
            // wait for ever, so a start past it is found here.
            const std::int64_t length = first + kClosingHoldRetraces;
            if (settings_.start && settings_.start->entry.empty() && framesSeen_ == 0 &&
                settings_.start->retrace >= length && sink_->Watched())
                return {ShowOutcome::PastTheEnd, 0, length};
            interrupted = !CloseShow(first);
        }
        if (!interrupted) break;
        const Request r = request_;
        request_ = {};
        if (r.kind == Request::SeekBack) {
            k = Rewind(r.retrace, k);
            continue;
        }
        runner_.DropCheckpoints();
        if (r.kind == Request::Quit) return {ShowOutcome::Quit, 0, 0};
        if (r.kind == Request::Stop) return {ShowOutcome::Stopped, r.signal, 0};
        return {ShowOutcome::Ended, 0, r.retrace};  // the end of --duration
    }
    const std::int64_t length = state_.pc.nextRetrace;
    sink_->Ended(length);
    if (settings_.start && framesSeen_ == 0 && settings_.start->entry.empty() &&
        settings_.start->retrace >= length)
        return {ShowOutcome::PastTheEnd, 0, length};
    return {ShowOutcome::Ended, 0, length};
}

std::int64_t Show::KeepMachine(std::size_t k) {
    // Only a watcher seeks back; and of a long show only every `keepEvery_`-th step is kept, so
    // that the machines kept stay within their budget (a seek back then starts from an earlier
    // kept step and computes through the others unseen). A machine that cannot be had is not
    // kept either.
    if (sink_->Watched() && k % keepEvery_ == 0 && !kept_[k]) {
        if (keptCount_ == kMaxKeptMachines) {
            keepEvery_ *= 2;
            for (std::size_t j = 0; j < kept_.size(); ++j)
                if (kept_[j] && j % keepEvery_ != 0) {
                    kept_[j].reset();
                    --keptCount_;
                }
        }
        if (k % keepEvery_ == 0) {
            kept_[k].reset(new (std::nothrow) machine::MachineSnapshot);
            if (kept_[k]) ++keptCount_;
        }
    }
    if (!kept_[k]) {
        machine::FlushTrace();
        return state_.pc.nextRetrace;
    }
    machine::SaveMachine(kept_[k].get());
    // The step's first retrace is the next one the clock will pass.
    return kept_[k]->nextRetrace;
}

const machine::MachineSnapshot* Show::KeptAtOrBefore(std::int64_t target,
                                                     std::size_t current) const {
    // The last step begun at or before the target whose machine is kept.
    const machine::MachineSnapshot* found = nullptr;
    for (std::size_t j = 0; j <= current && j < kept_.size(); ++j)
        if (kept_[j] && kept_[j]->nextRetrace <= target) found = kept_[j].get();
    return found;
}

std::size_t Show::Rewind(std::int64_t target, std::size_t current) {
    // The last kept step begun at or before the target: its start is where the machine goes back
    // to (Seek made sure there is one), unless a checkpoint comes later.
    std::size_t k = 0;
    for (std::size_t j = 0; j <= current && j < kept_.size(); ++j)
        if (kept_[j] && kept_[j]->nextRetrace <= target) k = j;
    // Keys typed from the target on are forgotten; the steps after this one may then begin
    // elsewhere than this run met them, and the checkpoints after it hold them.
    if (keys_.ForgetFrom(target)) {
        table_.ForgetMetAfter(static_cast<int>(k));
        runner_.DropCheckpointsAfter(target);
    }
    const std::int64_t scriptedOnly = keys_.ScriptedOnlyBefore();
    runner_.SurveyedUpTo(scriptedOnly);
    // The latest checkpoint at or before the target: the running part's own, or the survey's in
    // any step while this run is still the survey's there. It resumes with the machine and the
    // keys as they were then; another step than the running one is entered there directly,
    // without computing the steps in between.
    const int n = static_cast<int>(steps_.size());
    PartRunner::Checkpoint c = runner_.CheckpointAtOrBefore(target, scriptedOnly);
    const bool usable = c.index >= 0 && c.step >= 0 && c.step < n &&
                        (c.surveyed || c.step == static_cast<int>(current)) && kept_[k] &&
                        c.nextRetrace >= kept_[k]->nextRetrace;
    if (!usable) c = {};
    resume_ = c;
    resumeTarget_ = target;
    entered_ = false;
    std::int64_t scriptFrom = 0;
    if (c.index >= 0 && static_cast<std::size_t>(c.step) != k) {
        k = static_cast<std::size_t>(c.step);
        entered_ = true;
        machine::RestoreMachineAt(c.virtualNanos);
        scriptFrom = c.virtualNanos;
    } else {
        const machine::MachineSnapshot& from = *kept_[k];
        machine::RestoreMachine(from);
        scriptFrom = c.index >= 0 ? c.virtualNanos : from.virtualNanos;
    }
    // The running part's checkpoints are of no use in another step.
    if (k != current) runner_.DropCheckpoints();
    typed_.clear();
    keys_.LoadScript(state_, scriptFrom);
    seekToNextStep_ = false;
    WantFramesFrom(target);
    machine::TraceEvent("seek", std::to_string(target));
    return k;
}

}  // namespace show
