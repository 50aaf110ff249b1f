// The generated entries under test.
#pragma once

#include <string_view>

#include "assets/asset.h"

namespace assets_test {

// The bytes of one registered entry, generated once per run. Fails the test (and returns an
// empty entry) when no generator has that name.
const assets::Bytes& Entry(std::string_view name);

// The entry generated once more, for the check that generation is deterministic.
assets::Bytes Regenerate(std::string_view name);

}  // namespace assets_test
