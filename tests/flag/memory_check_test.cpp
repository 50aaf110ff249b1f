// The flag part's memory check at the exact boundary of the text's size + 173,840 free bytes.
#include "parts/flag/memory_check.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

TEST(FlagMemoryCheck, NeedsTheTextAndTheBuffers) {
    struct Case {
        std::uint64_t budget;
        std::int32_t textSize;
        bool enough;
    };
    const Case cases[] = {
        {180860, 7021, false},
        {180861, 7021, true},
        {180862, 7021, true},
        {173840, 0, true},
        {173839, 0, false},
        {173839, -1, true},  // a missing text (size -1) is left to the
                             // text's loading
        {0, 7021, false},
    };
    for (const Case& c : cases) {
        machine::CreateLocal(machine::Pace::Fast, c.budget);
        EXPECT_EQ(flag::EnoughMemory(c.textSize), c.enough)
            << c.budget << " bytes free, text of " << c.textSize;
    }
}

}  // namespace
