// What every fuzz target stands on: a private machine in virtual time, a scratch folder of its
// own as the current directory for the container, and run-time errors that come back to the
// target instead of ending the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "container/container.h"

namespace fuzz {

// The container name every part opens.
inline constexpr const char* kContainer = "ZORVEN.EXE";

// What partlib::RunError throws in a fuzz target: the part would have ended with this code.
struct PartStopped {
    int code;
};

// Once per process: a private machine (virtual time, the show's default heap budget), a fresh
// scratch folder as the current directory, standard output sent to /dev/null (the loaders'
// progress text). Later calls only restore the machine's screen state.
void SetUp();

// Writes `bytes` as the file `name` of the scratch folder.
void WriteFile(const char* name, std::span<const std::uint8_t> bytes);

// Writes ZORVEN.EXE: a small launcher stand-in, then `entries` in order, then the directory.
// The entry a reader is fuzzed on goes last, right in front of the directory, so that a reader
// that runs past it meets the directory's bytes and never another entry's.
void WriteContainer(const std::vector<container::NamedEntry>& entries);

// Runs a reader; true when it returned, false when it stopped with a run-time error.
template <typename Reader>
bool Survives(Reader&& reader) {
    try {
        reader();
        return true;
    } catch (const PartStopped&) {
        return false;
    }
}

// A broken promise of a reader: the message on standard error, then abort (which libFuzzer
// and the replay report as a crash, with the input that caused it).
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
inline void Require(bool holds, const char* what) {
    if (!holds) Broken(what);
}

}  // namespace fuzz
