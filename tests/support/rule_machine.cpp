// The rules' machine for the whole-part frame tests, and the dumps to compare.
#include "tests/support/rule_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "machine/state.h"
#include "tests/support/dump_reader.h"
#include "tests/support/part_run.h"
#include "tests/support/show_run.h"

namespace showrun {

RuleMachine::RuleMachine(std::int64_t startNanos, SampleTable samples)
    : samples_(std::move(samples)), now_(startNanos) {}

// Passing -1 as the frame asks whether the scene wants its last retrace. A scene may have several
// rows in the table.
bool RuleMachine::Wanted(const std::string& scene, int frame) const {
    for (const auto& [name, frames] : samples_) {
        if (name == scene && std::find(frames.begin(), frames.end(), frame) != frames.end())
            return true;
    }
    return false;
}

// Which retrace is the last is known only when the scene ends, so the candidate waits in last_
// until now. Its scene name is noted for Finish, which could not tell from the shot alone that it
// was kept as a last one.
void RuleMachine::CloseScene() {
    if (haveLast_) {
        shots_.push_back(last_);
        lastTaken_.push_back(last_.scene);
    }
    haveLast_ = false;
}

void RuleMachine::Scene(const std::string& name) {
    CloseScene();
    scene_ = name;
    frame_ = 0;
}

// Visits each retrace that begins after now_ and no later than the target. With one every 1/70 s,
// a delay of 50 ms from time 0 passes three, at about 14.3, 28.6 and 42.9 ms.
void RuleMachine::AdvanceTo(std::int64_t target) {
    for (std::int64_t n = machine::RetraceIndexAt(now_) + 1; machine::RetraceStart(n) <= target;
         ++n) {
        ++frame_;
        const bool asked = Wanted(scene_, frame_), last = Wanted(scene_, -1);
        if (!asked && !last) continue;
        // The screen and the DAC are copied as they stand, so a test must change them before the
        // wait or delay that is to show them. All retraces passed by one delay see the same
        // picture.
        Shot shot{scene_, frame_, n, Bytes(screen.begin(), screen.end()), dac};
        if (last) {
            // Each later retrace overwrites this one. It is a copy because the same shot may also
            // be asked for by number, and then it appears twice in the result.
            last_ = shot;
            haveLast_ = true;
        }
        if (asked) shots_.push_back(std::move(shot));
    }
    now_ = target;
}

void RuleMachine::WaitRetrace() {
    // The index is always one past the current one, so a wait made exactly on a retrace goes on to
    // the following one.
    AdvanceTo(machine::RetraceStart(machine::RetraceIndexAt(now_) + 1));
}

void RuleMachine::Delay(int milliseconds) {
    // Widened before the multiplication, as an int would overflow from 2148 ms on.
    AdvanceTo(now_ + static_cast<std::int64_t>(milliseconds) * 1'000'000);
}

// The open scene is closed first, or its last retrace would be reported as unmet.
std::vector<Shot> RuleMachine::Finish(std::vector<std::string>& unmet) {
    CloseScene();
    for (const auto& [name, frames] : samples_) {
        for (int frame : frames) {
            const bool met =
                frame == -1
                    ? std::find(lastTaken_.begin(), lastTaken_.end(), name) != lastTaken_.end()
                    : std::any_of(shots_.begin(), shots_.end(), [&](const Shot& s) {
                          return s.scene == name && s.frame == frame;
                      });
            if (!met) unmet.push_back("no retrace " + std::to_string(frame) + " in '" + name + "'");
        }
    }
    // CompareWithDumps relies on this ascending order when it groups shots into ranges.
    std::sort(shots_.begin(), shots_.end(),
              [](const Shot& a, const Shot& b) { return a.retrace < b.retrace; });
    return shots_;
}

// Takes the first start line of the entry and returns -1 when the trace has none.
std::int64_t PartStartNanos(const std::string& entry) {
    const RunResult run = RunPart(entry, {});
    for (const TraceLine& t : run.trace) {
        if (t.event != "start" || t.args != entry) continue;
        // The trace gives the clock to the microsecond: a start on a retrace is that retrace.
        const std::int64_t onRetrace = machine::RetraceStart(t.retrace);
        // Retrace 1 begins near 14,285,714 ns but is traced as 14.286 ms, some 286 ns off. Without
        // the snap, the machine's clock would begin slightly beside the retrace.
        return std::llabs(t.nanos - onRetrace) < 1000 ? onRetrace : t.nanos;
    }
    return -1;
}

std::vector<std::string> CompareWithDumps(const std::string& entry,
                                          const std::vector<Shot>& shots) {
    std::vector<std::string> problems;
    const std::string dir = testsupport::TempDir("frames-" + entry);
    // Retraces close together share one run; each run dumps only its short range.
    std::size_t first = 0;
    // The span is measured from the first shot of the group, not from its neighbour: retraces 100,
    // 130 and 141 make the ranges 100:130 and 141:141, since 141 - 100 is over 40.
    while (first < shots.size()) {
        std::size_t end = first + 1;
        while (end < shots.size() && shots[end].retrace - shots[first].retrace <= 40) ++end;
        const std::string range =
            std::to_string(shots[first].retrace) + ":" + std::to_string(shots[end - 1].retrace);
        // The runs' ranges fill one folder.
        const RunResult run =
            RunPart(entry, {"--frames", dir, "--frames-replace", "--frame-range", range});
        // A failed run is noted but its shots are still looked up, so each dump it did not write
        // adds a line of its own.
        if (run.exitStatus != 0) {
            problems.push_back("the run for " + range + " ended with " +
                               std::to_string(run.exitStatus) + ": " + run.out);
        }
        for (std::size_t i = first; i < end; ++i) {
            const Shot& want = shots[i];
            const std::string name = std::string("/").append(testsupport::DumpName(want.retrace));
            std::ostringstream where;
            where << "'" << want.scene << "' retrace " << want.frame << " (show retrace "
                  << want.retrace << "): ";
            testsupport::Frame got;
            if (!testsupport::ReadFrame(dir + name, got)) {
                problems.push_back(where.str() + "no dump " + dir + name);
                continue;
            }
            // Checked before the loop below, which indexes 64,000 pixels without further tests.
            if (got.mode != "13h" || got.pixels.size() != 64000) {
                problems.push_back(where.str() + "not a mode 13h frame");
                continue;
            }
            int differ = 0, firstAt = -1;
            for (int p = 0; p < 64000; ++p) {
                if (got.pixels[p] == want.pixels[p]) continue;
                // Remembers only the first difference while counting them all. Index 642 is
                // reported as (2, 2).
                if (differ++ == 0) firstAt = p;
            }
            if (differ > 0) {
                std::ostringstream s;
                s << where.str() << differ << " pixels differ, the first at (" << firstAt % 320
                  << ", " << firstAt / 320 << "): " << int{got.pixels[firstAt]}
                  << " where the rules give " << int{want.pixels[firstAt]};
                problems.push_back(s.str());
            }
            // Stops at the first wrong component, so a shifted palette gives one line per shot and
            // not hundreds. Index 5 is register 1, component 2.
            for (int i = 0; i < 768; ++i) {
                const int v = want.dac[i];
                const int expanded = (v << 2) | (v >> 4);
                if (got.palette[i] == expanded) continue;
                std::ostringstream s;
                s << where.str() << "palette register " << i / 3 << " component " << i % 3 << " is "
                  << int{got.palette[i]} << " where the rules give " << expanded << " (6-bit " << v
                  << ")";
                problems.push_back(s.str());
                break;
            }
        }
        first = end;
    }
    // TempDir leaves its folder to the caller, so it is removed here, once all groups have been
    // read.
    std::filesystem::remove_all(dir);
    return problems;
}

}  // namespace showrun
