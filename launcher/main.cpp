// The launcher: checks the machine, walks the playlist, runs each part, ends with the closing line.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "launcher/checks.h"
#include "launcher/host_pump.h"
#include "launcher/options.h"
#include "launcher/part_image.h"
#include "launcher/part_process.h"
#include "machine/host_side.h"
#include "machine/machine.h"

namespace launcher {
namespace {

HostPump* activePump = nullptr;

void CaptureFromLauncher(std::int64_t retrace) {
    if (activePump != nullptr) activePump->CaptureRetrace(retrace);
}

void SetRunningName(std::string_view name) {
    machine::SharedState& s = machine::State();
    std::snprintf(s.runningName, sizeof s.runningName, "%.*s", static_cast<int>(name.size()), name.data());
}

void Say(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The container is opened by its name in the current directory, as the parts will open it. A
// launcher started by its path from elsewhere moves to the folder that holds it first.
std::optional<container::Container> OpenContainer() {
    int fd = machine::FileOpen(container::kContainerName);
    if (fd < 0) {
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec && self.has_parent_path() && chdir(self.parent_path().c_str()) == 0)
            fd = machine::FileOpen(container::kContainerName);
    }
    if (fd < 0) return std::nullopt;
    std::int64_t size = machine::FileSize(fd);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    bool read = size > 0 && machine::FileRead(fd, bytes.data(), bytes.size()) == size;
    machine::FileClose(fd);
    if (!read) return std::nullopt;
    std::string why;
    auto c = container::Container::FromBytes(std::move(bytes), &why);
    if (!c) std::fprintf(stderr, "ZORVEN: %s: %s\n", std::string(container::kContainerName).c_str(), why.c_str());
    return c;
}

// The steps to play: the playlist, read as the launcher always did (the cursor from the offset
// field of the last record, the part's offset from record b counted from the end of the file),
// or the entries named by --only.
struct Step {
    int index;         // directory index, or -1 for a name not in the directory
    std::string name;  // for messages
};

std::vector<Step> PlannedSteps(const container::Container& c, const Options& o) {
    std::vector<Step> steps;
    if (!o.only.empty()) {
        for (const auto& name : o.only) steps.push_back({c.Find(name), name});
        return steps;
    }
    for (std::uint8_t b : c.Playlist()) {
        std::string name = b < c.Count() ? c.Directory()[b].name : "entry " + std::to_string(b);
        steps.push_back({b, name});
    }
    return steps;
}

// Runs one step; false when the person watching ended the show.
bool RunStep(const container::Container& c, const Step& step, int machineFd, HostPump& pump) {
    machine::SharedState& s = machine::State();
    const int launcherIndex = 0, playlistIndex = static_cast<int>(c.Count()) - 1;
    auto skip = [&](const std::string& why) {
        std::fprintf(stderr, "ZORVEN: skipping %s: %s\n", step.name.c_str(), why.c_str());
        machine::TraceEvent("skip", std::to_string(step.index) + " " + why);
        return true;
    };
    if (step.index < 0) return skip("no such entry in the container");
    if (step.index >= static_cast<int>(c.Count())) return skip("past the end of the directory");
    if (step.index == launcherIndex) return skip("that is the launcher");
    if (step.index == playlistIndex) return skip("that is the playlist");
    auto image = c.EntryBytes(static_cast<std::size_t>(step.index));
    ImageVerdict verdict = CheckPartImage(image);
    if (verdict != ImageVerdict::Part) return skip(std::string(Describe(verdict)));

    // The part runs under its directory name, whatever letter case --only used.
    const std::string& entryName = c.Directory()[static_cast<std::size_t>(step.index)].name;
    s.heapUsed = 0;
    s.frameReady = 0;
    s.frameTaken = 0;
    SetRunningName(entryName);
    machine::TraceEvent("start", entryName);
    StartedPart part = StartPart(image, entryName, machineFd, s.traceFd);
    if (part.pid < 0) {
        SetRunningName(container::kLauncherEntry);
        return skip(part.error);
    }

    int status = 0;
    bool quit = false;
    for (;;) {
        pid_t done = waitpid(part.pid, &status, pump.NeedsService() ? WNOHANG : 0);
        if (done == part.pid) break;
        if (done < 0 && errno != EINTR) break;
        if (pump.NeedsService() && !pump.Service(10)) {
            kill(part.pid, SIGKILL);
            waitpid(part.pid, &status, 0);
            quit = true;
            break;
        }
    }
    if (WIFSIGNALED(status)) machine::TraceEvent("signal", std::to_string(WTERMSIG(status)));
    else machine::TraceEvent("exit", std::to_string(WEXITSTATUS(status)));
    SetRunningName(container::kLauncherEntry);
    if (WIFSIGNALED(status) && !quit)
        std::fprintf(stderr, "ZORVEN: %s was ended by signal %d (%s)\n", entryName.c_str(), WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
    // Keys pressed during a part never reach the next one.
    machine::TraceEvent("flush", std::to_string(machine::FlushKeys()));
    return !quit;
}

// The closing key wait. Headless, it answers itself once the scripted keys are used up.
bool WaitForClosingKey(HostPump& pump) {
    machine::SharedState& s = machine::State();
    for (;;) {
        if (machine::KeyAvailable()) {
            machine::ReadKey();
            return true;
        }
        if (pump.RealTime()) {
            if (!pump.Service(10)) return false;
        } else if (s.scriptNext >= s.scriptCount) {
            machine::TraceEvent("keyauto");
            machine::PushKey(0x1C0D);
        } else {
            machine::Delay(10);
        }
    }
}

int Run(const Options& o) {
    // Start-up checks, as the show always made them, asked of this host.
    utsname un{};
    if (uname(&un) != 0 || !KernelRecentEnough(un.release)) {
        Say(kVersionMessage);
        return kStartupFailure;
    }
    if (!CpuSufficient(ThisCpu())) {
        Say(kCpuMessage);
        return kStartupFailure;
    }

    int machineFd = memfd_create("zorven-machine", MFD_CLOEXEC);
    if (machineFd < 0) {
        std::fprintf(stderr, "ZORVEN: cannot create the machine: %s\n", std::strerror(errno));
        return kStartupFailure;
    }
    machine::SharedState* s = machine::CreateSharedState(machineFd, o.fastPace ? machine::Pace::Fast : machine::Pace::Retrace, o.memoryBytes);
    if (s == nullptr) {
        std::fprintf(stderr, "ZORVEN: cannot map the machine: %s\n", std::strerror(errno));
        return kStartupFailure;
    }
    auto c = OpenContainer();
    if (!c) {
        Say(kDatafileMessage);
        return kStartupFailure;
    }

    if (!o.tracePath.empty()) {
        s->traceFd = open(o.tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (s->traceFd < 0) {
            std::fprintf(stderr, "ZORVEN: cannot write the trace %s: %s\n", o.tracePath.c_str(), std::strerror(errno));
            return 2;
        }
    }
    SetRunningName(container::kLauncherEntry);
    for (const ScriptedKey& k : o.keys) s->script[s->scriptCount++] = {k.atNanos, k.code};

    HostPump pump(o, *s);
    std::string error;
    if (!pump.Open(&error)) {
        std::fprintf(stderr, "ZORVEN: %s\n", error.c_str());
        return 2;
    }
    activePump = &pump;
    machine::SetLocalFrameSink(pump.Capturing() ? CaptureFromLauncher : nullptr);

    std::vector<Step> steps = PlannedSteps(*c, o);
    bool quit = false;
    for (std::size_t i = 0; i < steps.size() && !quit; ++i) {
        pump.SetCurrentPart(steps[i].name, static_cast<int>(i) + 1, static_cast<int>(steps.size()));
        quit = !RunStep(*c, steps[i], machineFd, pump);
    }
    if (!quit) {
        pump.SetCurrentPart("closing", static_cast<int>(steps.size()), static_cast<int>(steps.size()));
        machine::ConsoleWrite(kClosingLine);
        quit = !WaitForClosingKey(pump);
    }
    if (!pump.Finish(&error)) {
        std::fprintf(stderr, "ZORVEN: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace launcher

int main(int argc, char** argv) {
    std::string error;
    auto options = launcher::ParseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "ZORVEN.EXE: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(launcher::kHelpText, stdout);
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    return launcher::Run(*options);
}
