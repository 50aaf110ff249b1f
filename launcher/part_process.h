// The Linux part runner: each part started from memory as a child process on the shared
// machine, its frames served, watched for a hang, ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

#include "machine/state.h"
#include "show/part_runner.h"

namespace launcher {

// A started part: its process, or why it could not be started.
struct StartedPart {
    pid_t pid = -1;
    std::string error;
    bool execFailed = false;  // the process started but could not run the image (said; exit 127)
};

// Why exec refused `image` with `error` (errno), for a message: a missing or damaged program
// interpreter is named, otherwise the system's words.
std::string ExecFailure(std::span<const std::uint8_t> image, int error);

// Copies `image` into an anonymous in-memory file and runs it with fexecve, named `name`
// (argv[0]), with the machine descriptor handed over in ZORVEN_MACHINE_FD and the trace
// descriptor (or -1) kept open; a survey's part also gets the socket to the launcher that adopts
// its checkpoints (`adopterFd`, or -1) in ZORVEN_ADOPTER_FD. The child dies with the launcher.
StartedPart StartPart(std::span<const std::uint8_t> image, const std::string& name, int machineFd,
                      int traceFd, int adopterFd = -1);

// The watch over a running part: one that makes no machine call for the time limit hangs. A
// frame being served counts as a call.
class HangWatch {
  public:
    explicit HangWatch(double seconds) : limitNanos_(static_cast<std::int64_t>(seconds * 1e9)) {}
    void Restart(std::uint32_t beat, std::int64_t now);
    // Whether the part hangs, given its heartbeat now.
    bool Hung(std::uint32_t beat, std::int64_t now);

  private:
    std::int64_t limitNanos_;
    std::uint32_t beat_ = 0;
    std::int64_t since_ = 0;
};

class ProcessRunner : public show::PartRunner {
  public:
    // Parts run on the machine `state`, whose shared-memory descriptor is `machineFd`.
    ProcessRunner(machine::SharedState& state, int machineFd, double timeoutSeconds)
        : state_(state), machineFd_(machineFd), timeoutSeconds_(timeoutSeconds) {}

    std::string Refuse(std::span<const std::uint8_t> image) const override;
    std::string Start(std::span<const std::uint8_t> image, const std::string& name) override;
    show::PartEnd Wait(show::PartHost& host) override;
    show::PartEnd End() override;
    int StopAsked() const override;
    ~ProcessRunner() override;

    // Checkpoints are copies of the part's process, children of the launcher like the part
    // (see SharedState::Checkpoint); they end with the launcher.
    void KeepCheckpoints(std::int64_t retraces) override;
    Checkpoint CheckpointAtOrBefore(std::int64_t retrace, std::int64_t surveyedBefore) override;
    void SurveyedUpTo(std::int64_t nanos) override;
    std::string Resume(const Checkpoint& checkpoint) override;
    void DropCheckpointsAfter(std::int64_t retrace) override;
    void DropCheckpoints() override;

    // The survey's runner: its parts leave a checkpoint every `retraces` retraces, whatever the
    // show asks, for the launcher at the other end of `adopterSocket`; none is ever dropped here.
    void LeaveCheckpoints(int adopterSocket, std::int64_t retraces);
    // The launcher's runner: the survey's machine `survey` (mapped here), whose checkpoints it
    // adopts once the survey has ended, and the socket its parts listen on.
    void WatchSurvey(machine::SharedState* survey, int socket);
    // The survey's process has ended and been waited for: its checkpoints are now children of
    // this process. They are taken over where the show keeps checkpoints (how many: the count),
    // ended otherwise (-1).
    int SurveyEnded();

  private:
    // Whether entry `i` of `table` is a checkpoint of ours that still waits.
    bool Waiting(machine::SharedState& table, std::uint32_t i);
    void Drop(machine::SharedState& table, std::uint32_t i);
    void DropSurveyCheckpoints();
    // Where a starting or resuming part begins: nothing handed over yet, the heartbeat as it is.
    void BeginPart();
    // Wakes checkpoint `i` of `table` and waits for the copy it starts.
    std::string Wake(machine::SharedState& table, std::uint32_t i);

    machine::SharedState& state_;
    int machineFd_;
    double timeoutSeconds_;
    pid_t pid_ = -1;
    std::string name_;               // the running part's entry name
    bool execFailed_ = false;        // its image could not be run (said already)
    std::uint32_t beatAtStart_ = 0;  // the heartbeat when it started
    std::uint32_t framesTaken_ = 0;
    std::int64_t checkpointEvery_ = 0;
    int adopterSocket_ = -1;                  // the survey's runner: where its checkpoints go
    bool leaving_ = false;                    // the survey's runner
    machine::SharedState* survey_ = nullptr;  // the launcher's: the survey's machine
    int surveySocket_ = -1;
    bool adopted_ = false;           // the survey's checkpoints are ours
    std::int64_t surveyCovers_ = 0;  // their clock reaches below this
    std::int64_t surveyedUpTo_ = 0;  // this run is the survey's below this clock
};

}  // namespace launcher
