// Runs a part headless in the container and reads its trace.
#include "tests/support/part_run.h"

#include <sstream>

#include "tests/support/show_run.h"

namespace showrun {

// The trace is written into a temporary folder that lives only as long as this call, so it must be
// read back before the return. The result carries the parsed lines, not the path.
RunResult RunPart(const std::string& entry, const std::vector<std::string>& options) {
    RunResult result;
    const testsupport::TempFolder dir("run-" + entry);
    const std::string tracePath = (dir.Path() / "trace.txt").string();
    std::vector<std::string> args = {"--headless", "--only", entry, "--trace", tracePath};
    args.insert(args.end(), options.begin(), options.end());
    const testsupport::ShowResult run = testsupport::RunShow(args);
    result.exitStatus = run.exitCode;
    result.out = run.out + run.err;
    result.trace = testsupport::ReadTrace(tracePath);
    return result;
}

// A small state machine over the trace: nothing is kept until the entry's start line, which is
// itself left out, then every line is kept up to and including the one that ends the entry. Lines
// of other programs in between are kept too.
std::vector<TraceLine> PartEvents(const RunResult& run, const std::string& entry, int& exitCode) {
    std::vector<TraceLine> events;
    exitCode = -1;
    bool inside = false;
    for (const TraceLine& t : run.trace) {
        if (t.event == "start" && t.args == entry) {
            inside = true;
        } else if (inside && t.program == entry && (t.event == "exit" || t.event == "signal")) {
            // Only an exit or signal logged by the entry itself ends the run, so another program's
            // exit inside it is just one more event. A signal leaves the code at -1.
            if (t.event == "exit") exitCode = std::stoi(t.args);
            events.push_back(t);
            break;
        } else if (inside) {
            events.push_back(t);
        }
    }
    return events;
}

// Events without a token are skipped and do not break a run: retrace, some other event, retrace
// gives one {"R", 2}. Two retraces and a DAC write with arguments "0 256" give {"R", 2},
// {"W0:256", 1}.
Runs TokenRuns(const std::vector<TraceLine>& events) {
    Runs runs;
    for (const TraceLine& t : events) {
        std::string token;
        if (t.event == "retrace") {
            token = "R";
        } else if (t.event == "pace") {
            token = "P";
        } else if (t.event == "delay") {
            token.append("D").append(t.args);
        } else if (t.event == "mode") {
            token.append("M").append(t.args);
        } else if (t.event == "dacwrite") {
            std::istringstream a(t.args);
            // A number missing from the arguments stays 0, so "5" alone becomes W5:0.
            int first = 0, count = 0;
            a >> first >> count;
            token.append("W")
                .append(std::to_string(first))
                .append(":")
                .append(std::to_string(count));
        } else {
            continue;
        }
        if (!runs.empty() && runs.back().first == token) {
            ++runs.back().second;
        } else {
            runs.emplace_back(token, 1);
        }
    }
    return runs;
}

// Merges with the last run just as TokenRuns does, so that expected and measured lists can be
// compared directly. A count of zero or less adds nothing, since TokenRuns never yields an empty
// run.
RunsBuilder& RunsBuilder::Add(const std::string& token, int count) {
    if (count <= 0) return *this;
    if (!runs_.empty() && runs_.back().first == token) {
        runs_.back().second += count;
    } else {
        runs_.emplace_back(token, count);
    }
    return *this;
}

RunsBuilder& RunsBuilder::Repeat(const Runs& pattern, int times) {
    for (int i = 0; i < times; ++i) {
        // Going through Add merges the seam between two rounds: R, P, R repeated twice gives R 1,
        // P 1, R 2, P 1, R 1.
        for (const auto& [token, count] : pattern) Add(token, count);
    }
    return *this;
}

}  // namespace showrun
