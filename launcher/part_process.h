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
// descriptor (or -1) kept open. The child dies with the launcher.
StartedPart StartPart(std::span<const std::uint8_t> image, const std::string& name, int machineFd,
                      int traceFd);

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
    ~ProcessRunner() override { DropCheckpoints(); }

    // Checkpoints are copies of the part's process, children of the launcher like the part
    // (see SharedState::Checkpoint); they end with the launcher.
    void KeepCheckpoints(std::int64_t retraces) override;
    Checkpoint CheckpointAtOrBefore(std::int64_t retrace) override;
    std::string Resume(const Checkpoint& checkpoint) override;
    void DropCheckpointsAfter(std::int64_t retrace) override;
    void DropCheckpoints() override;

  private:
    // Whether the table's entry `i` is a checkpoint of ours that still waits.
    bool Waiting(std::uint32_t i);
    void Drop(std::uint32_t i);
    // Where a starting or resuming part begins: nothing handed over yet, the heartbeat as it is.
    void BeginPart();

    machine::SharedState& state_;
    int machineFd_;
    double timeoutSeconds_;
    pid_t pid_ = -1;
    std::string name_;               // the running part's entry name
    bool execFailed_ = false;        // its image could not be run (said already)
    std::uint32_t beatAtStart_ = 0;  // the heartbeat when it started
    std::uint32_t framesTaken_ = 0;
    std::int64_t checkpointEvery_ = 0;
};

}  // namespace launcher
