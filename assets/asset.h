// How a generator of one data entry plugs into the asset builder.
//
// Each generator file registers its entries with ZORVEN_ASSET; the builder (assets/main.cpp)
// writes every registered entry into the output folder under its directory name. Generation is
// deterministic: no clock, no global random state, the same bytes on every build.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace assets {

using Bytes = std::vector<std::uint8_t>;
using GenerateFn = Bytes (*)();

struct Registration {
    Registration(std::string_view entryName, GenerateFn generate);
};

struct Generator {
    std::string_view entryName;
    GenerateFn generate;
};
// Every registered generator, in registration order.
const std::vector<Generator>& Generators();

}  // namespace assets

#define ZORVEN_ASSET_CONCAT2(a, b) a##b
#define ZORVEN_ASSET_CONCAT(a, b) ZORVEN_ASSET_CONCAT2(a, b)
// ZORVEN_ASSET("BRUK2.PCX", MakeBrickTexture);
#define ZORVEN_ASSET(entryName, fn) \
    static ::assets::Registration ZORVEN_ASSET_CONCAT(assetRegistration_, __LINE__)(entryName, fn)
