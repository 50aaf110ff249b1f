// The host's side of a running show: window, frame capture and recording, serviced while a
// part runs and while the launcher waits for the closing key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "launcher/options.h"
#include "machine/state.h"

namespace host {
class Window;
class FrameDumper;
class Recorder;
}  // namespace host

namespace launcher {

class HostPump {
public:
    HostPump(const Options& options, machine::SharedState& state);
    ~HostPump();

    // Opens what the options ask for: the window (or falls back to headless when none can be
    // opened and none was demanded), the frame folder, the video file. False with a reason.
    bool Open(std::string* error);

    bool RealTime() const { return window_ != nullptr; }
    bool Capturing() const { return dumper_ != nullptr || recorder_ != nullptr; }
    // Whether Service() has anything to do; a headless run without capture has not.
    bool NeedsService() const { return RealTime() || Capturing(); }

    // Serves the host for at most `timeoutMs`: frames a part handed over, window events and
    // presentation. False when the person watching asked to end the show.
    bool Service(int timeoutMs);

    // A retrace passed while the launcher itself waited.
    void CaptureRetrace(std::int64_t index);

    // Shows the part that runs now in the progress line.
    void SetCurrentPart(const std::string& name, int step, int steps);

    // Flushes the video file. False with a reason when it could not be finished.
    bool Finish(std::string* error);

private:
    void ShowProgress(std::int64_t retrace);
    void SaveScreenshot();

    const Options& options_;
    machine::SharedState& state_;
    std::unique_ptr<host::Window> window_;
    std::unique_ptr<host::FrameDumper> dumper_;
    std::unique_ptr<host::Recorder> recorder_;
    std::uint32_t framesTaken_ = 0;
    std::int64_t lastPresent_ = 0;
    std::int64_t lastProgress_ = -1000;
    std::string partName_;
    int step_ = 0, steps_ = 0;
    bool progressShown_ = false;
};

}  // namespace launcher
