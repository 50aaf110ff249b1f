// The list of registered generators that ZORVEN_ASSET fills before main runs.
#include "assets/asset.h"

namespace assets {
namespace {

// A function-local list, so that registrations from any file's static initialisers find it built.
std::vector<Generator>& Registry() {
    static std::vector<Generator> registry;
    return registry;
}

}  // namespace

Registration::Registration(std::string_view entryName, GenerateFn generate) {
    Registry().push_back({entryName, generate});
}

const std::vector<Generator>& Generators() {
    return Registry();
}

}  // namespace assets
