// A test part: what it does depends on the name the launcher starts it under (argv[0]).
//   EXIT3.EXE   prints its working directory and ends with exit code 3
//   CRASH.EXE   dies of a segmentation fault
//   KEYS.EXE    reports whether a key waits, then leaves two keys in the buffer
//   DRAW.EXE    mode 13h, colour 1 = (63, 0, 0), fills the screen with 1, waits 3 retraces
//   HOG.EXE     reserves more heap than the budget holds
//   WAITKEY.EXE waits for a key and prints its BIOS code
//   SPIN.EXE    writes its process id to spin.pid, then waits for retraces for ever
//   SIZE.EXE    prints the size of its own image as it was started
//   TRAP.EXE    dies of an illegal instruction
//   HANG.EXE    loops for ever without a machine call
//   MESS.EXE    leaves mode 13h with the display off, register 9 at 30 and the palette black
//   COUNT.EXE   waits 60 retraces, before each writing to video bytes 0 and 1 how many it has
//               waited (counted in its own memory) and the retrace its clock is at; exit code 7
// Parts that break the machine for the launcher; each ends at once, without another machine
// call, so that whatever the launcher makes of the damage is its own:
//   SCRIBBLE.EXE  random bytes over every field after the header, the key lock held as well
//   LOCKED.EXE    ends holding the key lock
//   OVERRUN.EXE   writes 0A5h from the video memory to the end of the machine
//   FLOOD.EXE     fills the key buffer, then puts its positions, the script's, the text cursor
//                 and the DAC's components out of range
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "machine/machine.h"

int main(int, char** argv) {
    machine::Attach();
    std::string name = argv[0];
    if (name == "EXIT3.EXE") {
        char cwd[4096];
        std::printf("cwd %s\n", getcwd(cwd, sizeof cwd));
        machine::Terminate(3);
    } else if (name == "CRASH.EXE") {
        std::fflush(stdout);
        std::signal(SIGSEGV, SIG_DFL);  // a real crash, even under a sanitizer's handler
        std::raise(SIGSEGV);
    } else if (name == "KEYS.EXE") {
        std::printf("key waiting: %s\n", machine::KeyAvailable() ? "yes" : "no");
        machine::PushKey(0x1E61);
        machine::PushKey(0x1E61);
    } else if (name == "DRAW.EXE") {
        machine::SetVideoMode(machine::kModeGraphics);
        machine::OutDacWriteIndex(1);
        machine::OutDacData(63);
        machine::OutDacData(0);
        machine::OutDacData(0);
        std::memset(machine::VideoMemory(), 1, machine::kScreenSize);
        for (int i = 0; i < 3; ++i) machine::WaitRetrace();
    } else if (name == "WAITKEY.EXE") {
        std::printf("key %04X\n", machine::ReadKey());
    } else if (name == "SPIN.EXE") {
        if (FILE* f = std::fopen("spin.pid", "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
        for (;;) machine::WaitRetrace();
    } else if (name == "COUNT.EXE") {
        static int waited = 0;
        for (; waited < 60; ++waited) {
            machine::VideoMemory()[0] = static_cast<std::uint8_t>(waited);
            machine::VideoMemory()[1] =
                static_cast<std::uint8_t>(machine::RetraceIndexAt(machine::Now()));
            machine::WaitRetrace();
        }
        machine::Terminate(7);
    } else if (name == "SIZE.EXE") {
        struct stat st {};
        stat("/proc/self/exe", &st);
        std::printf("image %lld\n", static_cast<long long>(st.st_size));
    } else if (name == "TRAP.EXE") {
        std::fflush(stdout);
        std::signal(SIGILL, SIG_DFL);
        __builtin_trap();
    } else if (name == "HANG.EXE") {
        volatile unsigned spin = 0;
        for (;;) spin = spin + 1;
    } else if (name == "MESS.EXE") {
        machine::SetVideoMode(machine::kModeGraphics);
        machine::OutDacWriteIndex(0);
        for (int i = 0; i < 768; ++i) machine::OutDacData(0);
        machine::OutCrtcIndex(9);
        machine::OutCrtcData(30);
        machine::SetDisplayEnabled(false);
        machine::WaitRetrace();
    } else if (name == "SCRIBBLE.EXE") {
        machine::SharedState& s = machine::State();
        auto* bytes = reinterpret_cast<unsigned char*>(&s);
        std::mt19937 random(18);
        for (std::size_t i = offsetof(machine::SharedState, pc); i < sizeof s; ++i)
            bytes[i] = static_cast<unsigned char>(random());
        s.keyLock.store(1);
        std::_Exit(0);
    } else if (name == "LOCKED.EXE") {
        machine::State().keyLock.store(1);
        std::_Exit(0);
    } else if (name == "OVERRUN.EXE") {
        machine::SharedState& s = machine::State();
        const std::size_t past = sizeof s - offsetof(machine::SharedState, pc.video);
        std::memset(machine::VideoMemory(), 0xA5, past);
        std::_Exit(0);
    } else if (name == "FLOOD.EXE") {
        while (machine::PushKey(0x1E61)) {
        }
        machine::SharedState& s = machine::State();
        s.pc.keyHead = 17;
        s.pc.keyTail = 250;
        s.scriptCount = 100000;
        s.scriptNext = 300;
        s.pc.text.cursorRow = 200;
        s.pc.text.cursorColumn = 255;
        s.pc.dac.writeComponent = 9;
        s.pc.dac.readComponent = 200;
        std::_Exit(0);
    } else if (name == "HOG.EXE") {
        std::printf("largest %zu\n", machine::HeapLargestFree());
        std::printf("fits %d\n", machine::HeapReserve(machine::HeapLargestFree() + 1) ? 1 : 0);
    }
    std::fflush(stdout);
    machine::Terminate(0);
}
