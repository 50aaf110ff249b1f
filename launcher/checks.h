// The launcher's start-up checks and their messages, on this host.
//
// The show checked for DOS 5 and an 80386. Here the same two questions are asked of Linux:
// does the kernel run programs from memory (memfd_create and fexecve: Linux 3.19 and later),
// and does the processor have the instruction set the parts were built for.
#pragma once

#include <string_view>

namespace launcher {

// Messages and exit code of the checks (written to standard output, CR LF as on the console).
constexpr std::string_view kVersionMessage = "\r\nThis DOS Version is out of date!\r\n";
constexpr std::string_view kCpuMessage = "\r\nThis program requires 80386+ CPU.\r\n";
constexpr std::string_view kDatafileMessage = "\r\nError loading Datafile!\r\n";
constexpr int kStartupFailure = 255;

// True when a kernel release such as "6.1.0-27-amd64" is 3.19 or later.
bool KernelRecentEnough(std::string_view release);

struct CpuFeatures {
    bool x86_64 = false;
    bool sse2 = false;
};
CpuFeatures ThisCpu();
bool CpuSufficient(const CpuFeatures& cpu);

}  // namespace launcher
