// Part start-up latency: from the launcher's copy of the image to the part's first instruction
// of its own (one byte written back), beside starting the same program from a file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "launcher/part_process.h"
#include "machine/host_side.h"

extern char** environ;

namespace {

std::vector<std::uint8_t> Image() {
    std::ifstream in(PING_PART_PATH, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Runs `start` with standard output on a pipe, waits for the part's byte, then for its end.
template <typename Start>
void Measure(benchmark::State& state, Start start) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) state.SkipWithError("no pipe");
    int savedOut = dup(STDOUT_FILENO);
    for (auto _ : state) {
        dup2(pipeFds[1], STDOUT_FILENO);
        pid_t pid = start();
        dup2(savedOut, STDOUT_FILENO);
        char ping;
        if (read(pipeFds[0], &ping, 1) != 1) state.SkipWithError("the part never started");
        state.PauseTiming();
        waitpid(pid, nullptr, 0);
        state.ResumeTiming();
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    close(savedOut);
}

void BM_StartPartFromMemory(benchmark::State& state) {
    static const std::vector<std::uint8_t> image = Image();
    int machineFd = memfd_create("bench-machine", MFD_CLOEXEC);
    machine::CreateSharedState(machineFd, machine::Pace::Fast, 1 << 20);
    Measure(state, [&] { return launcher::StartPart(image, "PING.EXE", machineFd, -1).pid; });
    close(machineFd);
}
BENCHMARK(BM_StartPartFromMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StartProgramFromFile(benchmark::State& state) {
    Measure(state, [] {
        pid_t pid = -1;
        char* argv[] = {const_cast<char*>(PING_PART_PATH), nullptr};
        posix_spawn(&pid, PING_PART_PATH, nullptr, nullptr, argv, environ);
        return pid;
    });
}
BENCHMARK(BM_StartProgramFromFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
