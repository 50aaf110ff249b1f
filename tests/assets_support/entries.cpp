// Entry lookup among the registered generators.
#include "tests/assets_support/entries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace assets_test {
namespace {

// Looks up registered generators by exact name in a linear scan and hands out their bytes. Entry
// keeps what it generates in a cache that later calls share; Regenerate bypasses that cache and
// runs the generator anew.
const assets::Generator* Find(std::string_view name) {
    for (const auto& g : assets::Generators())
        if (g.entryName == name) return &g;
    return nullptr;
}

}  // namespace

const assets::Bytes& Entry(std::string_view name) {
    // std::less<> lets find compare a string_view directly, and map nodes stay put, so returned
    // references survive later insertions.
    static std::map<std::string, assets::Bytes, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    const assets::Generator* g = Find(name);
    if (!g) {
        ADD_FAILURE() << "no generator registers " << name;
        static const assets::Bytes none;
        return none;
    }
    return cache.emplace(std::string(name), g->generate()).first->second;
}

assets::Bytes Regenerate(std::string_view name) {
    const assets::Generator* g = Find(name);
    return g ? g->generate() : assets::Bytes{};
}

}  // namespace assets_test
