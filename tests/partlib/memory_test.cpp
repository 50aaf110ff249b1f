// Part buffers from the heap budget.
#include "partlib/memory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "machine/machine.h"
#include "tests/partlib/fixture.h"

namespace partlib_test {
namespace {

using namespace partlib;

// Checks that GetMem and GetMemArray draw on one heap budget, which MaxAvail reports and the
// matching free calls restore, and that a request beyond it ends the process.
TEST_F(LibraryTest, GetMemCountsAgainstTheBudgetAndZeroes) {
    machine::CreateLocal(machine::Pace::Retrace, 100000);
    EXPECT_EQ(MaxAvail(), 100000u);
    auto* frame = static_cast<std::uint8_t*>(GetMem(64000));
    EXPECT_TRUE(std::all_of(frame, frame + 64000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(MaxAvail(), 36000u);
    // 18000 two-byte elements take 36000 bytes, so a request equal to the whole remainder must
    // still succeed.
    auto* table = GetMemArray<std::int16_t>(18000);  // exactly what is left
    EXPECT_EQ(MaxAvail(), 0u);
    FreeMemArray(table, 18000);
    FreeMem(frame, 64000);
    EXPECT_EQ(MaxAvail(), 100000u);
}

TEST_F(LibraryTest, GetMemStopsWithHeapOverflowWhenTheBudgetIsExhausted) {
    machine::CreateLocal(machine::Pace::Retrace, 100000);
    void* frame = GetMem(64000);
    // One byte more than the 36000 left. The exit happens in a child process, so this process
    // still owns frame.
    EXPECT_EXIT(GetMem(36001), ::testing::ExitedWithCode(203), "Runtime error 203");
    FreeMem(frame, 64000);
}

}  // namespace
}  // namespace partlib_test
