// The launcher: checks the machine, walks the playlist, runs each part, ends with the closing line.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "host/capture_sink.h"
#include "host/window_sink.h"
#include "launcher/checks.h"
#include "launcher/options.h"
#include "launcher/part_process.h"
#include "launcher/stop_signals.h"
#include "launcher/survey.h"
#include "machine/host_side.h"
#include "machine/machine.h"
#include "show/show.h"

namespace launcher {
namespace {

void Say(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The container is opened by its name in the current directory, as the parts will open it. A
// launcher started by its path from elsewhere moves to the folder that holds it first; one
// started as the installed command goes there at once, so that a ZORVEN.EXE in the user's
// folder never stands in for the installed show.
std::optional<container::Container> OpenContainer(bool besideLauncher, bool besideLauncherOnly) {
    // A folder, FIFO or device of that name is never opened for reading (a FIFO would wait for a
    // writer for ever); it is named if no regular container is found.
    std::string notRegular;
    auto openHere = [&] {
        std::string here;
        const int fd = machine::FileOpen(container::kContainerName, &here);
        if (!here.empty() && notRegular.empty()) {
            std::error_code ec;
            const std::filesystem::path folder = std::filesystem::current_path(ec);
            notRegular = ec ? here : (folder / here).string();
        }
        return fd;
    };
    int fd = besideLauncherOnly ? -1 : openHere();
    if (fd < 0 && besideLauncher) {
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec && self.has_parent_path() && chdir(self.parent_path().c_str()) == 0)
            fd = openHere();
    }
    const std::string name(container::kContainerName);
    if (fd < 0 && !notRegular.empty()) {
        std::fprintf(stderr, "ZORVEN: %s is not a regular file\n", notRegular.c_str());
        return std::nullopt;
    }
    if (fd < 0) {
        std::fprintf(stderr, "ZORVEN: no %s in this folder or beside the launcher\n", name.c_str());
        return std::nullopt;
    }
    std::int64_t size = machine::FileSize(fd);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    bool read = size > 0 && machine::FileRead(fd, bytes.data(), bytes.size()) == size;
    machine::FileClose(fd);
    if (!read) {
        std::fprintf(stderr, "ZORVEN: %s: %s\n", name.c_str(),
                     size == 0 ? "the file is empty" : "cannot be read");
        return std::nullopt;
    }
    std::string why;
    auto c = container::Container::FromBytes(std::move(bytes), &why);
    if (!c)
        std::fprintf(stderr, "ZORVEN: %s: %s\n", std::string(container::kContainerName).c_str(),
                     why.c_str());
    return c;
}

// Paths given on the command line name files from the folder the user is in, even when the
// launcher moves to its own folder to find the container.
void MakePathsAbsolute(Options& o) {
    std::error_code ec;
    for (std::string* path : {&o.framesDir, &o.recordPath, &o.tracePath, &o.fallbackRecordPath})
        if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
}

// What the launcher's options ask of the show itself.
show::Settings ShowSettings(const Options& o) {
    return {o.only, o.keys, o.start, o.duration, o.partTimeoutSeconds};
}

// The survey's run: the same show on a machine of its own, headless and unseen.
void SurveyShow(const container::Container& c, const Options& o, SurveyReport& report) {
    int fd = memfd_create("zorven-survey", MFD_CLOEXEC);
    machine::SharedState* s =
        fd < 0 ? nullptr
               : machine::CreateSharedState(
                     fd, o.fastPace ? machine::Pace::Fast : machine::Pace::Retrace, o.memoryBytes);
    if (s == nullptr) return;
    show::Settings quiet = ShowSettings(o);
    quiet.start.reset();
    quiet.duration.reset();
    show::SetRunningName(*s, container::kLauncherEntry);
    ProcessRunner runner(*s, fd, quiet.partTimeoutSeconds);
    show::Show survey(c, quiet, *s, runner);
    survey.Play(report);
}

// The backend the options ask for: the window (with no display and no capture asked for, a
// recording of the show to ZORVEN.mp4 instead), the frame folder and the video file, or
// nothing to show. Null with a reason.
std::unique_ptr<show::FrameSink> OpenBackend(Options& o, show::Show& show,
                                             const machine::SharedState& s,
                                             const host::ScreenshotPlace& shots,
                                             std::string* error) {
    try {
        const bool captureAsked = !o.framesDir.empty() || !o.recordPath.empty();
        if (o.display != Display::Headless && !captureAsked) {
            std::string whyNot;
            host::WindowSettings settings;
            settings.renderer = o.renderer;
            settings.scale = o.scale;
            settings.fullscreen = o.fullscreen;
            settings.width = o.windowWidth;
            settings.height = o.windowHeight;
            auto window = host::Window::Open(settings, &whyNot);
            if (window)
                return std::make_unique<host::WindowSink>(show, s, std::move(window), shots);
            if (o.display == Display::Window) {
                *error = "cannot open a window: " + whyNot;
                return nullptr;
            }
            // No display: what would play unseen is recorded instead, so that the run ends with
            // something to watch.
            o.recordPath = std::filesystem::absolute(o.fallbackRecordPath).string();
            if (whyNot.rfind("no display", 0) != 0) whyNot = "no display: " + whyNot;
            std::fprintf(stderr,
                         "ZORVEN: %s; recording the show to %s instead (--record FILE chooses the "
                         "file, --headless plays without output, --window insists on a window)\n",
                         whyNot.c_str(), o.recordPath.c_str());
        }
        std::unique_ptr<host::FrameDumper> dumper;
        std::unique_ptr<host::Recorder> recorder;
        if (!o.framesDir.empty())
            dumper = std::make_unique<host::FrameDumper>(o.framesDir, o.firstFrame, o.lastFrame,
                                                         !o.framesReplace);
        if (!o.recordPath.empty())
            recorder = std::make_unique<host::Recorder>(o.recordPath, o.record);
        if (!dumper && !recorder) return std::make_unique<show::FrameSink>();
        return std::make_unique<host::CaptureSink>(show, std::move(dumper), std::move(recorder),
                                                   o.recordPath);
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
}

// The trace file, truncated, for appending. A FIFO, a socket, a folder or a block device is
// refused (a FIFO would hold the start until someone reads it); a character device such as
// /dev/null is taken. -1 with the reason.
int OpenTrace(const std::string& path, std::string* why) {
    const auto refused = [](mode_t mode) {
        return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode) || S_ISBLK(mode);
    };
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && refused(st.st_mode)) {
        *why = "not a regular file";
        return -1;
    }
    // Not blocking in open, in case a FIFO took the name since.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || refused(st.st_mode)) {
        close(fd);
        *why = "not a regular file";
        return -1;
    }
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        *why = std::strerror(errno);
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

int ExitCode(const show::ShowOutcome& outcome, const Options& o);

// Says once, at the end of the run, that the trace lost lines; true when it did.
bool TraceFailed(const machine::SharedState& s, const Options& o) {
    const int error = s.traceError.load();
    if (s.traceFd < 0 || error == 0) return false;
    std::fprintf(stderr, "ZORVEN: the trace %s could not be written: %s\n", o.tracePath.c_str(),
                 std::strerror(error));
    return true;
}

// `asCommand`: started as the installed command (by the name zorven), not as ZORVEN.EXE.
int Run(Options o, bool asCommand) {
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
    MakePathsAbsolute(o);
    // Screenshots go where the user's files go, never beside the show (an installed show's
    // folder is not the user's to write).
    std::error_code ec;
    const host::ScreenshotPlace shots =
        host::FindScreenshotPlace(std::filesystem::current_path(ec), std::getenv);

    int machineFd = memfd_create("zorven-machine", MFD_CLOEXEC);
    if (machineFd < 0) {
        std::fprintf(stderr, "ZORVEN: cannot create the machine: %s\n", std::strerror(errno));
        return kStartupFailure;
    }
    machine::SharedState* s = machine::CreateSharedState(
        machineFd, o.fastPace ? machine::Pace::Fast : machine::Pace::Retrace, o.memoryBytes);
    if (s == nullptr) {
        std::fprintf(stderr, "ZORVEN: cannot map the machine: %s\n", std::strerror(errno));
        return kStartupFailure;
    }
    // A container named on the command line: the show works in its folder, where the parts
    // open it by its name.
    if (!o.containerPath.empty()) {
        const std::filesystem::path file = std::filesystem::absolute(o.containerPath, ec);
        std::string name = file.filename().string();
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (name != container::kContainerName) {
            std::fprintf(stderr,
                         "ZORVEN: %s: the show opens its container by the name %s (in any letter "
                         "case); rename the file or link it by that name\n",
                         o.containerPath.c_str(), std::string(container::kContainerName).c_str());
            return 2;
        }
        if (!std::filesystem::is_regular_file(file, ec)) {
            std::fprintf(stderr, "ZORVEN: %s: %s\n", o.containerPath.c_str(),
                         std::filesystem::exists(file, ec) ? "not a regular file" : "no such file");
            return 2;
        }
        if (chdir(file.parent_path().c_str()) != 0) {
            std::fprintf(stderr, "ZORVEN: %s: cannot enter its folder: %s\n",
                         o.containerPath.c_str(), std::strerror(errno));
            return 2;
        }
    }
    auto c = OpenContainer(o.containerPath.empty(), o.containerPath.empty() && asCommand);
    if (!c) {
        Say(kDatafileMessage);
        return kStartupFailure;
    }
    ProcessRunner runner(*s, machineFd, o.partTimeoutSeconds);
    show::Show show(*c, ShowSettings(o), *s, runner);
    if (o.start && !o.start->entry.empty() &&
        std::none_of(
            show.PlannedSteps().begin(), show.PlannedSteps().end(),
            [&](const show::Step& st) { return show::SameEntryName(st.name, o.start->entry); })) {
        std::fprintf(stderr, "ZORVEN.EXE: --start %s: no such part in this show\n",
                     o.start->entry.c_str());
        return 2;
    }

    if (!o.tracePath.empty()) {
        std::string why;
        s->traceFd = OpenTrace(o.tracePath, &why);
        if (s->traceFd < 0) {
            std::fprintf(stderr, "ZORVEN: cannot write the trace %s: %s\n", o.tracePath.c_str(),
                         why.c_str());
            return 2;
        }
    }
    show::SetRunningName(*s, container::kLauncherEntry);

    // Who watches or keeps the show wants to know its course before it gets there. The survey
    // starts before the window or the encoder brings threads into this process.
    const bool capture = !o.framesDir.empty() || !o.recordPath.empty();
    if (o.display != Display::Headless || capture) {
        const container::Container& cc = *c;
        show.SetSurvey(Survey::Start([&](SurveyReport& report) { SurveyShow(cc, o, report); }));
    }

    std::string error;
    std::unique_ptr<show::FrameSink> backend = OpenBackend(o, show, *s, shots, &error);
    if (!backend) {
        std::fprintf(stderr, "ZORVEN: %s\n", error.c_str());
        return 2;
    }
    InstallStopSignals();

    const show::ShowOutcome outcome = show.Play(*backend);
    const bool early = outcome.kind == show::ShowOutcome::Stopped;
    if (!backend->Finish(early, &error)) {
        std::fprintf(stderr, "ZORVEN: %s\n", error.c_str());
        TraceFailed(*s, o);
        return 1;
    }
    const int code = ExitCode(outcome, o);
    // A run whose trace is cut short failed, whatever else it did.
    return TraceFailed(*s, o) && code == 0 ? 1 : code;
}

// The exit code of a run that played: see the README's exit codes.
int ExitCode(const show::ShowOutcome& outcome, const Options& o) {
    switch (outcome.kind) {
        case show::ShowOutcome::PastTheEnd:
            std::fprintf(stderr,
                         "ZORVEN.EXE: --start r%lld is past the end of the show (its last retrace "
                         "is r%lld)\n",
                         static_cast<long long>(o.start->retrace),
                         static_cast<long long>(outcome.length - 1));
            return 2;
        case show::ShowOutcome::Stopped:
            if (outcome.signal == 0) return 1;  // the capture failed: said already
            std::fprintf(stderr, "ZORVEN: stopped by signal %d (%s)\n", outcome.signal,
                         strsignal(outcome.signal));
            return 128 + outcome.signal;
        default:
            return 0;
    }
}

}  // namespace
}  // namespace launcher

int main(int argc, char** argv) {
    // Standard streams closed by whoever started the launcher: /dev/null takes their places, so
    // that the trace or the container never gets descriptor 1 and the show's output with it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd) return 2;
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
    if (options->version) {
        std::fputs(launcher::VersionText().c_str(), stdout);
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    try {
        return launcher::Run(*options, std::filesystem::path(argv[0]).filename() == "zorven");
    } catch (const std::bad_alloc&) {
        std::fputs("ZORVEN: out of memory\n", stderr);
        return 1;
    }
}
