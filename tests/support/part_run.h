// Running one part of the show headless in the built container and reading its trace: the
// part's events and its pacing as runs of tokens.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/trace.h"

namespace showrun {

using testsupport::TraceLine;

struct RunResult {
    int exitStatus = -1;           // the launcher's exit status (128 + N after signal N)
    std::string out;               // its standard output, then its standard error
    std::vector<TraceLine> trace;  // every trace line
};

// Runs ./ZORVEN.EXE --headless --only ENTRY --trace ... with the extra options, in the current
// directory (the build directory, where the container lies).
RunResult RunPart(const std::string& entry, const std::vector<std::string>& options);

// The events of ENTRY's run, from after "start ENTRY" to its "exit CODE" line; `exitCode` gets
// CODE, or -1 when the part never ended or ended by a signal.
std::vector<TraceLine> PartEvents(const RunResult& run, const std::string& entry, int& exitCode);

// The part's pacing as runs of tokens: "R" a retrace wait, "P" a pacing call, "D<ms>" a delay,
// "W<first>:<count>" a DAC write and "M<mode>" a mode set, consecutive equal tokens merged.
using Runs = std::vector<std::pair<std::string, int>>;
Runs TokenRuns(const std::vector<TraceLine>& events);

// Builds an expected run list: Add("P", 140), Repeat({{"R", 1}, {"W0:256", 1}}, 65)...
class RunsBuilder {
  public:
    RunsBuilder& Add(const std::string& token, int count = 1);
    RunsBuilder& Repeat(const Runs& pattern, int times);
    Runs Build() const { return runs_; }

  private:
    Runs runs_;
};

}  // namespace showrun
