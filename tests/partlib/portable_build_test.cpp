// Linked into the tests' builds without the x86 vector paths: that the switch reached them, so
// that those tests do draw with the portable paths.
#include <gtest/gtest.h>

#include "partlib/texel_fetch.h"
#include "partlib/vector_paths.h"

namespace {

TEST(PortableBuild, TakesNoX86VectorPath) {
    EXPECT_FALSE(partlib::kX86VectorPaths);
    EXPECT_FALSE(partlib::CanInsertTexels());
}

}  // namespace
