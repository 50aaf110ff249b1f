// The survey: the same show computed once more in a child process, headless and unseen, as fast
// as the machine goes, to learn where each step begins and how long the show is before this
// run gets there (the progress line's total, the window's timeline bar, the seeks).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "show/frame_sink.h"
#include "show/step_table.h"

namespace launcher {

// The surveying run's sink: one line per step and one at the end, into the pipe; and, while a
// part computes, how far the survey's clock has come.
class SurveyReport : public show::FrameSink {
  public:
    explicit SurveyReport(int fd) : fd_(fd) {}
    // The survey's own machine, whose clock the progress lines tell.
    void Watch(const machine::SharedState* state) { state_ = state; }
    void StepStarted(const show::StepStart& step) override;
    void Idle() override;
    void Ended(std::int64_t length) override;

  private:
    int fd_;
    const machine::SharedState* state_ = nullptr;
    std::int64_t told_ = -1;
};

class Survey : public show::Survey {
  public:
    // Forks a child that calls `run` with a report and exits; nullptr when it cannot start.
    // The child dies with the launcher.
    static std::unique_ptr<Survey> Start(const std::function<void(SurveyReport&)>& run);
    ~Survey() override;

    // Adds what has arrived so far to `table`, without waiting.
    void Update(show::StepTable& table) override;
    void Poll() override;
    // Called once, when the survey's process has ended and been waited for.
    void OnEnded(std::function<void()> ended) { ended_ = std::move(ended); }

    // Waits until `enough` holds of what has arrived (in `ahead`, with the retrace the survey's
    // clock has reached) or the survey has ended. What arrived here reaches the table given to
    // Update as well.
    void Await(show::StepTable& ahead,
               const std::function<bool(const show::StepTable&, std::int64_t reached)>& enough);
    // Whether the survey has told all it will.
    bool Done() const { return done_; }

  private:
    Survey() = default;
    void Take(const std::string& line, show::StepTable* table);
    // Reads what is in the pipe now, each line into `table` (when given); false when nothing
    // more will come.
    void ReadInto(show::StepTable* table, std::vector<std::string>* keep);
    // Waits for the ended child without blocking.
    void Reap();

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::vector<std::string> taken_;  // lines Await took, still to be given to Update
    std::int64_t reached_ = -1;
    bool done_ = false;  // the end was told, or the child ended without telling it
    std::function<void()> ended_;
};

}  // namespace launcher
