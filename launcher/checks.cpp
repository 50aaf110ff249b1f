// The start-up checks: kernel release and processor.
#include "launcher/checks.h"

#include <charconv>

namespace launcher {

// Each number ends at its first non-digit, so "6.1.0-27-amd64" gives 6 and 1; "6" and "6." are
// refused.
bool KernelRecentEnough(std::string_view release) {
    int major = 0, minor = 0;
    const char* p = release.data();
    const char* end = p + release.size();
    auto r = std::from_chars(p, end, major);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '.') return false;
    r = std::from_chars(r.ptr + 1, end, minor);
    if (r.ec != std::errc()) return false;
    // The minor number counts only under major 3: 4.0 passes, 3.18 does not.
    return major > 3 || (major == 3 && minor >= 19);
}

// In a build for another architecture both flags stay false, so CpuSufficient refuses.
CpuFeatures ThisCpu() {
    CpuFeatures cpu;
#if defined(__x86_64__)
    cpu.x86_64 = true;
    __builtin_cpu_init();
    cpu.sse2 = __builtin_cpu_supports("sse2");
#endif
    return cpu;
}

bool CpuSufficient(const CpuFeatures& cpu) {
    return cpu.x86_64 && cpu.sse2;
}

}  // namespace launcher
