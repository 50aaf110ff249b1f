// The capture's progress line: what it says of the frames asked for, and that it never wraps.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/capture_sink.h"

namespace {

TEST(ProgressLine, SaysTheFramesAskedForWithinTheTerminalsWidth) {
    struct Case {
        const char* what;
        // step counts from 0 and is shown from 1, so 8 of 9 reads "step 9/9".
        int step, steps;
        const char* name;
        // last is one past the final retrace, and -1 while the length is unknown. The frames done
        // are retrace - first + 1 of last - first: 12000 in 12000 to 13803 gives 1/1803.
        std::int64_t first, last, retrace;
        double speed;
        int columns;
        std::string_view starts;  // what the line begins with, up to the terminal's width
    };
    const Case cases[] = {
        {"the last frame of the whole show", 8, 9, "FAHNE.EXE", 0, 13803, 13802, 512.0, 200,
         "capturing: step 9/9 FAHNE.EXE    100.0 %  13803/13803 frames  512.0x real time  0:00 "
         "left "},
        {"a frame range from retrace 12000 on counts from there", 8, 9, "FAHNE.EXE", 12000, 13803,
         12000, 1.0, 200,
         "capturing: step 9/9 FAHNE.EXE      0.1 %  1/1803 frames  1.0x real time  0:25 left "},
        {"the length not known yet", 0, 9, "ANFANG.EXE", 0, -1, 99, 2.0, 200,
         "capturing: step 1/9 ANFANG.EXE   100 frames  2.0x real time "},
        {"an 80-column terminal", 3, 9, "SMARTY3D.EXE", 0, 13803, 5000, 123.4, 80,
         "capturing: step 4/9 SMARTY3D.EXE  36.2 %  5001/13803 frames  123.4x real time  0:"},
    };
    // The time left follows from 70 frames a second: 1802 remaining at 1.0x is 25.7 seconds, shown
    // as 0:25.
    for (const Case& c : cases) {
        const host::ProgressFigures figures{c.step, c.steps,   c.name, c.first,
                                            c.last, c.retrace, c.speed};
        const std::string text = host::ProgressText(figures, c.columns);
        // One column always stays free.
        EXPECT_LE(text.size(), static_cast<std::size_t>(c.columns - 1)) << c.what;
        // The expected text is cut to the same limit. At 80 columns its 81 characters lose the
        // final "0:", so the line must be exactly the first 79.
        EXPECT_EQ(text.substr(0, c.starts.size()), c.starts.substr(0, c.columns - 1)) << c.what;
    }
}

}  // namespace
