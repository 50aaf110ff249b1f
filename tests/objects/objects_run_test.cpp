// Both 3D object parts played through the container, headless, and held to their trace: each
// starts, clears the text screen before it sets mode 13h (once), waits for retraces and paces
// its frames in the runs its scenes give, and exits with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/part_run.h"

namespace {

using showrun::RunsBuilder;

TEST(ObjectPartsRun, EachPartWaitsAndPacesInItsScenesRuns) {
    struct Case {
        std::string part;
        showrun::Runs runs;  // R: retrace waits, P: pacing calls
    };
    const Case cases[] = {
        {"3DENG5.EXE",
         RunsBuilder().Add("R", 33).Add("P", 50).Add("R", 234).Add("P", 60).Add("R", 201).Build()},
        {"SMARTY3D.EXE",
         RunsBuilder().Add("R", 33).Add("P", 37).Add("R", 33).Add("P", 100).Add("R", 65).Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const showrun::RunResult run = showrun::RunPart(c.part, {});
        ASSERT_EQ(run.exitStatus, 0) << run.out;
        int exitCode = -1;
        const auto events = showrun::PartEvents(run, c.part, exitCode);
        ASSERT_FALSE(events.empty()) << "never started (is it in the container?)";
        EXPECT_EQ(exitCode, 0);
        const auto isMode13 = [](const showrun::TraceLine& t) {
            return t.event == "mode" && t.args == "13h";
        };
        EXPECT_EQ(std::count_if(events.begin(), events.end(), isMode13), 1)
            << "mode 13h set other than once";
        const auto mode = std::find_if(events.begin(), events.end(), isMode13);
        EXPECT_TRUE(std::any_of(events.begin(), mode, [](const auto& t) {
            return t.event == "textclear";
        })) << "the text screen is not cleared before the mode is set";
        std::vector<showrun::TraceLine> waits;
        std::copy_if(events.begin(), events.end(), std::back_inserter(waits),
                     [](const auto& t) { return t.event == "retrace" || t.event == "pace"; });
        EXPECT_EQ(showrun::TokenRuns(waits), c.runs);
    }
}

}  // namespace
