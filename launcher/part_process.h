// Starting one part from memory as a child process, and how it ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>

namespace launcher {

// A started part: its process, or why it could not be started.
struct StartedPart {
    pid_t pid = -1;
    std::string error;
};

// Copies `image` into an anonymous in-memory file and runs it with fexecve, named `name`
// (argv[0]), with the machine descriptor handed over in ZORVEN_MACHINE_FD and the trace
// descriptor (or -1) kept open. The child dies with the launcher.
StartedPart StartPart(std::span<const std::uint8_t> image, const std::string& name, int machineFd, int traceFd);

}  // namespace launcher
