// Keeps Mesa's software rasteriser, which each GL context of the window tests loads and unloads,
// in memory for the whole test program: what it allocates stays reachable from its own data
// instead of showing as leaks of an unloaded library that the leak checker cannot name.
#include <dlfcn.h>

namespace {

const bool pinned = [] {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return true;
}();

}  // namespace
