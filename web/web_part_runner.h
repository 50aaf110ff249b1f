// The page's part runner: each part image a WebAssembly instance of its own, which the page's
// scripts make from the entry's bytes, resume until it hands over a retrace or ends, and drop.
// A stopped instance can be copied (its memory and stack pointer), so the runner keeps
// checkpoints of the running part, and takes those a survey of the same show made, each with the
// machine as it stood beside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/state.h"
#include "show/part_runner.h"

namespace web {

// What the runner and the page's scripts tell each other of a checkpoint (in the launcher's
// memory, little-endian, 32 bytes).
struct CheckpointNote {
    std::int64_t nextRetrace;
    std::int64_t virtualNanos;
    std::int32_t step;
    std::uint32_t bytes;  // what the page holds for it
    std::int32_t id;
    std::int32_t unused;
};

// The machine kept beside a checkpoint: what a part may change of it (as a copied process keeps).
struct KeptMachine {
    machine::ProgramView pc;
    std::uint64_t heapUsed;
};

// The checkpoints the page holds at most, in bytes: a whole show of copies a second (about
// 57 MiB) and the running part's own beside them.
constexpr std::uint64_t kCheckpointBudgetBytes = 64u << 20;
// Unseen, a survey's part still hands a retrace over this often, so that it is seen to be alive
// and can leave a checkpoint there; a part of the show, which leaves none unseen, only to be
// seen alive, every 5 s of show time (a small part of a second of computing for any part).
constexpr std::int64_t kWaypointRetraces = 70;
constexpr std::int64_t kAliveWaypointRetraces = 350;

class WebPartRunner : public show::PartRunner {
  public:
    // Parts run on the machine `state`, which the scripts copy into each instance and back.
    explicit WebPartRunner(machine::SharedState& state) : state_(state) {}

    std::string Refuse(std::span<const std::uint8_t> image) const override;
    std::string Start(std::span<const std::uint8_t> image, const std::string& name) override;
    show::PartEnd Wait(show::PartHost& host) override;
    show::PartEnd End() override;

    void KeepCheckpoints(std::int64_t retraces) override { every_ = retraces; }
    Checkpoint CheckpointAtOrBefore(std::int64_t retrace, std::int64_t surveyedBefore) override;
    void SurveyedUpTo(std::int64_t nanos) override { surveyedBefore_ = nanos; }
    std::string Resume(const Checkpoint& checkpoint) override;
    void DropCheckpointsAfter(std::int64_t retrace) override;
    void DropCheckpoints() override;

    // The survey's runner: its parts leave a checkpoint every `retraces` retraces whatever the
    // show asks, which the page takes away (none is kept here).
    void LeaveCheckpoints(std::int64_t retraces) { leaveEvery_ = retraces; }
    // A checkpoint of the survey's, which the page holds under `note.id`.
    void AddSurveyed(const CheckpointNote& note);
    // At most `bytes` held for checkpoints (kCheckpointBudgetBytes unless set).
    void SetBudget(std::uint64_t bytes) { budget_ = bytes; }
    // What the page holds for the checkpoints, in bytes, and how many.
    std::uint64_t HeldBytes() const { return held_; }
    std::size_t Held() const { return table_.size(); }

  private:
    struct Entry {
        CheckpointNote note;
        bool surveyed;
    };
    void MaybeCheckpoint();
    // Whether `e` can stand for this run where it was made.
    bool Usable(const Entry& e, std::int64_t surveyedBefore) const;
    void Drop(std::size_t i);
    void KeepWithinBudget();

    machine::SharedState& state_;
    bool running_ = false;
    std::int64_t every_ = 0;
    std::int64_t leaveEvery_ = 0;
    std::int64_t lastBoundary_ = -1;   // of the running instance
    bool copyable_ = true;             // the running image can be copied
    std::int64_t surveyedBefore_ = 0;  // the run is the survey's below this clock
    std::vector<Entry> table_;
    std::uint64_t held_ = 0;
    std::uint64_t budget_ = kCheckpointBudgetBytes;
};

}  // namespace web
