// The survey: the same show computed once more in a child process, headless and unseen, as fast
// as the machine goes, to learn where each step begins and how long the show is before this
// run gets there (the progress line's total, the window's timeline bar, the seeks).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "show/frame_sink.h"
#include "show/step_table.h"

namespace launcher {

// The surveying run's sink: one line per step and one at the end, into the pipe.
class SurveyReport : public show::FrameSink {
  public:
    explicit SurveyReport(int fd) : fd_(fd) {}
    void StepStarted(const show::StepStart& step) override;
    void Ended(std::int64_t length) override;

  private:
    int fd_;
};

class Survey : public show::Survey {
  public:
    // Forks a child that calls `run` with a report and exits; nullptr when it cannot start.
    // The child dies with the launcher.
    static std::unique_ptr<Survey> Start(const std::function<void(SurveyReport&)>& run);
    ~Survey() override;

    // Adds what has arrived so far to `table`, without waiting.
    void Update(show::StepTable& table) override;

  private:
    Survey() = default;
    void Take(const std::string& line, show::StepTable& table);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    bool done_ = false;  // the end was told, or the child ended without telling it
};

}  // namespace launcher
