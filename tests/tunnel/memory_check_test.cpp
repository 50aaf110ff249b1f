// The tunnel's memory check at the exact boundary of 264,000 free bytes.
#include "parts/tunnel/memory_check.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

TEST(TunnelMemoryCheck, PassesAtExactly264000FreeBytes) {
    struct Case {
        std::uint64_t budget;
        bool enough;
    };
    const Case cases[] = {{263999, false}, {264000, true}, {264001, true}, {0, false}};
    for (const Case& c : cases) {
        machine::CreateLocal(machine::Pace::Fast, c.budget);
        EXPECT_EQ(tunnel::EnoughMemory(), c.enough) << c.budget << " bytes";
    }
}

}  // namespace
