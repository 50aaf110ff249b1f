// Where each step of the show begins and how long the show is: what this run has met, and what
// a survey of the same show learned ahead of it, in one table.
//
// Steps are counted 0..steps-1 for the planned parts and `steps` for the closing line. What this
// run met holds over the survey: the survey plays the scripted keys only, so a key typed into
// the show can move every step after it.
#pragma once

#include <cstdint>
#include <vector>

namespace show {

class StepTable {
  public:
    explicit StepTable(int steps);

    // Planned steps, the closing line not counted.
    int Steps() const { return steps_; }

    // This run began step `step` at retrace `first`.
    void Met(int step, std::int64_t first);
    // A seek back forgot typed keys: the steps after `step` may begin elsewhere now, so this
    // run's knowledge of them is given up until it meets them again.
    void ForgetMetAfter(int step);

    // What the survey found.
    void Surveyed(int step, std::int64_t first);
    void SurveyedLength(std::int64_t length);

    // The first retrace of `step`, or -1 when neither this run nor the survey knows it.
    std::int64_t First(int step) const;
    // The show's length in retraces, or -1 while it is not known.
    std::int64_t Length() const { return surveyedLength_; }

  private:
    int steps_;
    std::vector<std::int64_t> met_, surveyed_;  // -1: not known
    std::int64_t surveyedLength_ = -1;
};

// What a survey can tell while the show runs: it adds what has arrived to the table.
class Survey {
  public:
    virtual ~Survey() = default;
    virtual void Update(StepTable& table) = 0;
    // Takes in what has come without changing any table (the survey's end, after which what it
    // left for the show can be used); Update does it too.
    virtual void Poll() {}
};

}  // namespace show
