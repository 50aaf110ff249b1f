// The survey: the same show computed once more in a child process, headless and unseen, as fast
// as the machine goes, to learn where each step begins and how long the show is before this
// run gets there (the progress line's total, the window's timeline bar).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace launcher {

// What the surveying run reports, one call per step and one at the end.
class SurveyReport {
public:
    explicit SurveyReport(int fd) : fd_(fd) {}
    void Step(int index, const std::string& name, std::int64_t first);
    void End(std::int64_t length);

private:
    int fd_;
};

class Survey {
public:
    // Forks a child that calls `run` with a report and exits; nullptr when it cannot start.
    // The child dies with the launcher.
    static std::unique_ptr<Survey> Start(const std::function<void(SurveyReport&)>& run);
    ~Survey();

    // Takes what has arrived so far without waiting.
    void Poll();

    bool Done() const { return length_ >= 0 || failed_; }
    // First retrace of each step (by index; -1 where not known), and the show's length in
    // retraces (-1 until known).
    const std::vector<std::int64_t>& StepFirst() const { return first_; }
    std::int64_t Length() const { return length_; }

private:
    Survey() = default;
    void Take(const std::string& line);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pending_;
    std::vector<std::int64_t> first_;
    std::int64_t length_ = -1;
    bool failed_ = false;
};

}  // namespace launcher
