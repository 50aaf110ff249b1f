// The host's side of a running show: the window and its timeline keys, frame capture and
// recording, the progress line, and the watch over a running part.
//
// The machine always runs in virtual time. Every retrace from the first one wanted on is
// handed to the host, which holds the program until it has taken the frame: headless, the
// frame is dumped or recorded at once; in the window it is shown when its moment of wall time
// has come (70 retraces a second from where the window started), so the clock never waits for
// the display and a pause or a seek is only a matter of when frames are taken.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/options.h"
#include "launcher/survey.h"
#include "machine/state.h"

namespace host {
class Window;
class FrameDumper;
class Recorder;
struct DisplaySnapshot;
struct TimelineOverlay;
enum class TimelineKey;
}  // namespace host

namespace launcher {

// What the person watching (or a signal, or the end of --duration) asks of the show.
struct Request {
    enum Kind { None, Quit, SeekBack, Stop, End } kind = None;
    std::int64_t retrace = 0;  // SeekBack: the retrace to show next
    int signal = 0;            // Stop: the signal that came
};

// How a part's run ended, seen from the host.
struct PartEnd {
    enum Kind { Exited, Hung, Interrupted } kind = Exited;
    int status = 0;  // Exited: the wait status
};

class HostPump {
public:
    HostPump(const Options& options, machine::SharedState& state);
    ~HostPump();

    // Opens what the options ask for: the window (with no display and no capture asked for,
    // a recording of the show to ZORVEN.mp4 instead), the frame folder, the video file. False
    // with a reason.
    bool Open(std::string* error);

    bool HasWindow() const { return window_ != nullptr; }
    bool Capturing() const { return dumper_ != nullptr || recorder_ != nullptr; }

    // The show's timeline as far as the survey and this run know it.
    void SetSurvey(std::unique_ptr<Survey> survey);

    // Frames are wanted from retrace `first` on (nothing before it is shown or captured).
    void WantFramesFrom(std::int64_t first);
    // A step of the show begins: its index, entry name (or "closing") and first retrace.
    void StepStarted(int step, int steps, const std::string& name, std::int64_t first);
    // The names of the planned steps, for the timeline bar.
    void SetPlannedSteps(std::vector<std::string> names);
    // Taken back to retrace `target` from a machine whose clock stands at `nanos`: the keys typed
    // from `target` on are forgotten and the machine's key script is made again from the
    // scripted keys and the typed ones kept.
    void RewindKeys(std::int64_t target, const std::vector<ScriptedKey>& scripted, std::int64_t nanos);

    // Waits for the part `pid` to end, serving its frames, the window and the watch for a hang.
    PartEnd WaitForPart(pid_t pid);

    // A retrace handed over: captured, or shown in the window at its time.
    void OnFrame(std::int64_t retrace);

    // What is asked of the show now; taking it clears it.
    const Request& Pending() const { return request_; }
    Request TakeRequest();

    // Whether any frame of the show was shown or captured.
    bool AnyFrame() const { return framesSeen_ > 0; }

    // Finishes the video file and prints the summary. False with a reason when it could not be
    // finished; `interrupted` says the show was stopped before its end.
    bool Finish(bool interrupted, std::string* error);

private:
    void Capture(std::int64_t retrace);
    void ShowInWindow(std::int64_t retrace);
    void HandleWindowEvents(std::int64_t retrace);
    void SeekTo(std::int64_t target, std::int64_t current);
    void TimelineSeek(host::TimelineKey key, std::int64_t retrace);
    void DeliverTypedKeys(std::int64_t retrace);
    void ShowProgress(std::int64_t retrace, bool force);
    void SaveScreenshot(std::int64_t retrace);
    std::int64_t StepFirst(int step) const;
    host::TimelineOverlay Overlay(std::int64_t retrace) const;
    std::int64_t ShowLength() const;

    Options options_;
    machine::SharedState& state_;
    std::unique_ptr<host::Window> window_;
    std::unique_ptr<host::FrameDumper> dumper_;
    std::unique_ptr<host::Recorder> recorder_;
    std::unique_ptr<host::DisplaySnapshot> snapshot_;
    std::unique_ptr<Survey> survey_;
    Request request_;
    std::uint32_t framesTaken_ = 0;
    std::int64_t framesSeen_ = 0;
    std::int64_t wantedFrom_ = 0;
    std::int64_t endRetrace_ = INT64_MAX;  // --duration: the first retrace not played
    bool startAtEntry_ = false;            // --start NAME: frames begin with that part

    // The steps as this run met them (first retrace of each, -1 until met) and where we are.
    std::vector<std::int64_t> stepFirst_;
    std::vector<std::string> plannedNames_;
    int step_ = 0, steps_ = 0;
    std::string partName_;

    // The window's clock: retrace `anchorRetrace_` is due at `anchorNanos_` of wall time.
    bool anchored_ = false;
    std::int64_t anchorRetrace_ = 0, anchorNanos_ = 0;
    bool paused_ = false;
    bool stepOnce_ = false;
    bool seekToNextStep_ = false;
    std::int64_t overlayUntil_ = 0;  // wall time until which the timeline bar stays up
    std::int64_t shownRetrace_ = -1;
    std::int64_t seekAskedNanos_ = 0;  // wall time of the seek key not yet answered on screen
    std::int64_t lastPoll_ = 0;
    std::vector<std::uint16_t> typedKeys_;  // typed while the part computed: they go in at the next frame
    std::vector<std::pair<std::int64_t, std::uint16_t>> keyLog_;  // every key typed into the show

    // The progress line.
    std::int64_t startNanos_ = 0;
    std::int64_t lastProgressNanos_ = 0;
    std::int64_t captureStartNanos_ = 0;
    bool progressShown_ = false;
};

}  // namespace launcher
