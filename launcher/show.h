// The show as the launcher plays it: the steps of the playlist one after another, each part a
// child process on the shared machine, then the closing line and its key wait; and, because the
// show is the same on every run, the way back to any retrace of it: the machine is kept as it
// stood at each step's start, so a seek back starts that step again and computes up to the
// retrace wanted without showing anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/container.h"
#include "launcher/host_pump.h"
#include "launcher/options.h"
#include "launcher/survey.h"
#include "machine/host_side.h"

namespace launcher {

// The closing screen stays this many retraces (3 s) when no one is there to press the key.
constexpr std::int64_t kClosingHoldRetraces = 3 * 70;
// A closing line that the last part's screen would hide is brought out after this many (1 s).
constexpr std::int64_t kClosingTextAfterRetraces = 70;

// One step to play.
struct Step {
    int index;         // directory index, or -1 for a name not in the directory
    std::string name;  // for messages
};

// The playlist, read as the launcher always did, or the entries named by --only.
std::vector<Step> PlannedSteps(const container::Container& c, const Options& o);

// Entry names match without regard to letter case, as on DOS.
bool SameEntryName(const std::string& a, const std::string& b);

// The program the trace names as running now (a part's entry name, or the launcher's).
void SetRunningName(std::string_view name);

struct ShowOutcome {
    enum Kind { Ended, Quit, Stopped, PastTheEnd } kind = Ended;
    int signal = 0;           // Stopped: the signal that came (0: the capture failed)
    std::int64_t length = 0;  // retraces the show ran, when it ran to its end
};

class Show {
public:
    // `report`, when given, hears of every step's first retrace and the show's length.
    Show(const container::Container& c, const Options& options, std::vector<Step> steps, int machineFd,
         HostPump& pump, SurveyReport* report = nullptr);
    ShowOutcome Play();

private:
    enum class StepEnd { Next, Interrupted };
    StepEnd RunStep(std::size_t k);
    std::size_t Rewind(std::int64_t target, std::size_t current);

    const container::Container& container_;
    const Options& options_;
    std::vector<Step> steps_;
    int machineFd_;
    HostPump& pump_;
    SurveyReport* report_;
    bool closingSaid_ = false;
    // The machine at the start of each step and of the closing line (its clock's next retrace
    // is the step's first).
    std::vector<std::unique_ptr<machine::MachineSnapshot>> kept_;
};

}  // namespace launcher
