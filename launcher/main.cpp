// The launcher: checks the machine, walks the playlist, runs each part, ends with the closing line.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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
#include "host/recorder.h"
#include "host/timeline_bar.h"
#include "host/window_sink.h"
#include "launcher/checks.h"
#include "launcher/options.h"
#include "launcher/part_image.h"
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

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

std::nullopt_t TooManyOpenFiles() {
    std::fprintf(stderr, "ZORVEN: cannot look for %s: too many open files\n",
                 std::string(container::kContainerName).c_str());
    return std::nullopt;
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
    if (fd < 0 && !besideLauncherOnly && OutOfDescriptors(errno)) return TooManyOpenFiles();
    if (fd < 0 && besideLauncher) {
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec && self.has_parent_path() && chdir(self.parent_path().c_str()) == 0)
            fd = openHere();
        if (fd < 0 && OutOfDescriptors(errno)) return TooManyOpenFiles();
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

// The survey's run: the same show on a machine of its own, headless and unseen. For a window its
// parts leave checkpoints every second for the launcher at the other end of `adopterSocket`, on
// the machine `machineFd` the launcher made for it (and maps itself).
void SurveyShow(const container::Container& c, const Options& o, SurveyReport& report,
                int machineFd = -1, int adopterSocket = -1) {
    int fd = machineFd >= 0 ? machineFd : memfd_create("zorven-survey", MFD_CLOEXEC);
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
    if (adopterSocket >= 0) {
        s->checkpointAdopter = getppid();
        runner.LeaveCheckpoints(adopterSocket, show::kCheckpointRetraces);
    }
    report.Watch(s);
    show::Show survey(c, quiet, *s, runner);
    survey.Play(report);
}

// Why --record-size or --record-quality cannot be used when nothing is recorded; "" when they
// are not given.
std::string RecordOptionsUnused(const Options& o) {
    const char* given = o.recordQualityGiven ? "--record-quality" : "--record-size";
    if (!o.recordQualityGiven && !o.recordSizeGiven) return "";
    return std::string(given) + " goes with a recording (--record FILE), and this run records none";
}

// Why no file can be created in `folder`, or "".
std::string FolderUnwritable(const std::filesystem::path& folder) {
    if (access(folder.c_str(), W_OK | X_OK) == 0) return "";
    const int error = errno;
    return "the folder " + folder.string() + " cannot be written in: " + std::strerror(error);
}

// `path`, or when that exists NAME-2.EXT, NAME-3.EXT, ...: the first name nothing has yet.
std::filesystem::path FreeName(const std::filesystem::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return path;
    for (int n = 2;; ++n) {
        std::filesystem::path other = path;
        other.replace_filename(path.stem().string() + "-" + std::to_string(n) +
                               path.extension().string());
        if (lstat(other.c_str(), &st) != 0) return other;
    }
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
            if (window) {
                if (std::string why = RecordOptionsUnused(o); !why.empty()) {
                    *error = why + " (a window opened)";
                    return nullptr;
                }
                return std::make_unique<host::WindowSink>(show, s, std::move(window), shots);
            }
            if (o.display == Display::Window) {
                *error = "cannot open a window: " + whyNot;
                return nullptr;
            }
            // No display: what would play unseen is recorded instead, so that the run ends with
            // something to watch; an earlier recording is never written over.
            if (whyNot.rfind("no display", 0) != 0) whyNot = "no display: " + whyNot;
            const std::filesystem::path fallback = o.fallbackRecordPath;
            if (std::string why = FolderUnwritable(fallback.parent_path()); !why.empty()) {
                *error = whyNot + "; the show would be recorded to " + fallback.string() +
                         ", but " + why +
                         " (--record FILE chooses the file, --headless plays "
                         "without output)";
                return nullptr;
            }
            o.recordPath = FreeName(fallback).string();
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

// Descriptors a run needs free at its start: the machine, the container, the survey's pipe, the
// parts' images and pipes, the display's connection, the video and the trace (a recording or a
// window takes about five at once), with room to spare.
constexpr int kDescriptorsNeeded = 12;

// Whether that many descriptors can still be opened: when they cannot, every later failure to
// open something (the container, the display, a file) would be misread.
bool DescriptorsAvailable() {
    std::vector<int> probe;
    bool enough = true;
    for (int i = 0; i < kDescriptorsNeeded && enough; ++i) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            probe.push_back(fd);
        else
            enough = !OutOfDescriptors(errno);
    }
    for (int fd : probe) close(fd);
    return enough;
}

// The container's entries that are parts, by name (the launcher's own entry not counted).
std::vector<std::string> PartNames(const container::Container& c) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < c.Count(); ++i)
        if (CheckPartImage(c.EntryBytes(i)) == ImageVerdict::Part)
            names.push_back(c.Directory()[i].name);
    return names;
}

std::string Upper(std::string_view text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "NAME: no such part in this show (CLOSE is close); its parts: A, B, C", the parts whose names
// share the typed name's stem first.
std::string NoSuchPart(const std::string& typed, std::vector<std::string> parts) {
    const std::string want = Upper(typed.substr(0, typed.find('.')));
    auto close = [&](const std::string& name) {
        const std::string stem = Upper(name.substr(0, name.find('.')));
        return !want.empty() && !stem.empty() &&
               (stem.find(want) != std::string::npos || want.find(stem) != std::string::npos);
    };
    std::stable_partition(parts.begin(), parts.end(), close);
    std::string text = Quoted(typed) + ": no such part in this show";
    if (!parts.empty() && close(parts[0]))
        text += " (" + container::PrintableName(parts[0]) + " is close)";
    if (parts.empty()) return text + "; it has no parts";
    text += "; its parts: ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + container::PrintableName(parts[i]);
    return text;
}

// Every --only name is an entry of the container, and a --start name one of the parts played.
// False after saying what is wrong.
bool NamesKnown(const Options& o, const container::Container& c, const show::Show& show) {
    for (const show::Step& step : show.PlannedSteps()) {
        if (step.index >= 0) continue;
        std::fprintf(stderr, "ZORVEN.EXE: --only %s\n",
                     NoSuchPart(step.name, PartNames(c)).c_str());
        return false;
    }
    if (!o.start || o.start->entry.empty()) return true;
    std::vector<std::string> played;
    for (const show::Step& step : show.PlannedSteps()) {
        if (show::SameEntryName(step.name, o.start->entry)) return true;
        if (step.index > 0 &&
            CheckPartImage(c.EntryBytes(static_cast<std::size_t>(step.index))) ==
                ImageVerdict::Part &&
            std::find(played.begin(), played.end(), step.name) == played.end())
            played.push_back(step.name);
    }
    std::fprintf(stderr, "ZORVEN.EXE: --start %s\n", NoSuchPart(o.start->entry, played).c_str());
    return false;
}

// "3:17.19 (13803 retraces, the last r13802)": how long a show of `length` retraces lasts.
std::string LengthText(std::int64_t length) {
    return host::ShowTimeText(length) + " (" + std::to_string(length) + " retraces, the last r" +
           std::to_string(length - 1) + ")";
}

// The index of the planned step --start names, or -1.
int StartStep(const Options& o, const show::Show& show) {
    if (!o.start || o.start->entry.empty()) return -1;
    const std::vector<show::Step>& steps = show.PlannedSteps();
    for (std::size_t k = 0; k < steps.size(); ++k)
        if (show::SameEntryName(steps[k].name, o.start->entry)) return static_cast<int>(k);
    return -1;
}

// Whether retrace `r` is known to be part of the show: the survey's clock passed it, or a step
// begins at it or later.
bool KnownToExist(const show::StepTable& table, std::int64_t reached, std::int64_t r) {
    if (r < reached || r < table.Length()) return true;
    for (int k = 0; k <= table.Steps(); ++k)
        if (table.First(k) >= r) return true;
    return false;
}

// Whether the survey must tell whether the run's first retrace lies inside the show: a start
// after retrace 0, or a frame range with a later first retrace or after a part's start (a
// part's start is inside the show).
bool TimelineAsksTheSurvey(const Options& o) {
    const bool ranged = !o.framesDir.empty() && !o.frameRangeText.empty();
    if (o.start && !o.start->entry.empty()) return ranged;
    return (o.start ? o.start->retrace : 0) > 0 || (ranged && o.firstFrame > 0);
}

// --start, --duration and --frame-range against each other and, by the survey, against the
// show's length, before anything is opened or created: false after saying why.
bool TimelineFits(const Options& o, const show::Show& show, Survey* survey) {
    const int startStep = StartStep(o, show);
    const bool ranged = !o.framesDir.empty() && !o.frameRangeText.empty();
    std::optional<std::int64_t> start;
    if (o.start && o.start->entry.empty()) start = o.start->retrace;
    if (!start && startStep < 0) start = 0;

    show::StepTable ahead(static_cast<int>(show.PlannedSteps().size()));
    // The first retrace the run would write: it must be part of the show.
    auto firstWanted = [&]() -> std::optional<std::int64_t> {
        if (!start) return std::nullopt;
        return ranged ? std::max(*start, o.firstFrame) : *start;
    };
    auto played = [&] {
        std::string text = "r" + std::to_string(*start);
        if (o.duration) return text + " to r" + std::to_string(*start + *o.duration - 1);
        return text + " on";
    };
    // The frame range and what is played meet, or nothing would be written.
    auto meet = [&] {
        if (!ranged || !start) return true;
        const std::int64_t end = o.duration ? *start + *o.duration : INT64_MAX;
        if (o.lastFrame >= *start && o.firstFrame < end) return true;
        std::fprintf(stderr,
                     "ZORVEN.EXE: --frame-range %s holds no retrace this run plays (%s): "
                     "nothing would be written\n",
                     Quoted(o.frameRangeText).c_str(), played().c_str());
        return false;
    };
    if (!meet()) return false;
    if (!TimelineAsksTheSurvey(o) || survey == nullptr) return true;

    survey->Await(ahead, [&](const show::StepTable& table, std::int64_t reached) {
        if (startStep >= 0 && table.First(startStep) < 0) return false;
        if (startStep >= 0) start = table.First(startStep);
        return KnownToExist(table, reached, *firstWanted());
    });
    if (startStep >= 0) {
        if (ahead.First(startStep) < 0) return true;  // the survey could not tell
        start = ahead.First(startStep);
        if (!meet()) return false;
    }
    const std::int64_t length = ahead.Length();
    if (length < 0) return true;
    if (*start >= length) {
        std::fprintf(stderr, "ZORVEN.EXE: --start %s is past the end of the show: it lasts %s\n",
                     Quoted(o.startText).c_str(), LengthText(length).c_str());
        return false;
    }
    if (ranged && o.firstFrame >= length) {
        std::fprintf(stderr,
                     "ZORVEN.EXE: --frame-range %s begins past the end of the show: it lasts %s; "
                     "nothing would be written\n",
                     Quoted(o.frameRangeText).c_str(), LengthText(length).c_str());
        return false;
    }
    return true;
}

// --list: the show's steps with where each begins and how long it lasts, by the survey.
int ListParts(const Options& o, const container::Container& c, const show::Show& show) {
    auto survey = Survey::Start([&](SurveyReport& report) { SurveyShow(c, o, report); });
    if (!survey) {
        std::fprintf(stderr, "ZORVEN: cannot survey the show: %s\n", std::strerror(errno));
        return 1;
    }
    const std::vector<show::Step>& steps = show.PlannedSteps();
    show::StepTable table(static_cast<int>(steps.size()));
    survey->Await(table, [](const show::StepTable&, std::int64_t) { return false; });
    const std::int64_t length = table.Length();
    if (length < 0) {
        std::fputs("ZORVEN: the survey of the show ended before the show did\n", stderr);
        return 1;
    }
    std::printf("%-14s %10s %10s %10s\n", "part", "start", "retrace", "length");
    for (int k = 0; k <= table.Steps(); ++k) {
        const std::int64_t first = table.First(k);
        std::int64_t next = length;
        for (int j = k + 1; j <= table.Steps(); ++j)
            if (table.First(j) >= 0) {
                next = table.First(j);
                break;
            }
        const std::string name =
            k < table.Steps() ? container::PrintableName(steps[static_cast<std::size_t>(k)].name)
                              : "(closing)";
        if (first < 0) {
            std::printf("%-14s %10s\n", name.c_str(), "-");
            continue;
        }
        char retrace[24];
        std::snprintf(retrace, sizeof retrace, "r%lld", static_cast<long long>(first));
        std::printf("%-14s %10s %10s %10s\n", name.c_str(), host::ShowTimeText(first).c_str(),
                    retrace, host::ShowTimeText(next - first).c_str());
    }
    std::printf("the show lasts %s\n", LengthText(length).c_str());
    return 0;
}

// --record FILE over a file that is there, without --overwrite; a quality for a format that
// has none. False after saying why.
bool RecordAllowed(const Options& o) {
    if (o.recordPath.empty()) {
        // Without a display the show may be recorded anyway; --headless records nothing.
        if (o.display != Display::Headless) return true;
        const std::string why = RecordOptionsUnused(o);
        if (!why.empty()) std::fprintf(stderr, "ZORVEN.EXE: %s\n", why.c_str());
        return why.empty();
    }
    struct stat st {};
    if (!o.overwrite && stat(o.recordPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::fprintf(stderr,
                     "ZORVEN: cannot record %s: the file exists (--overwrite replaces it)\n",
                     o.recordPath.c_str());
        return false;
    }
    if (!o.recordQualityGiven) return true;
    const std::string extension = std::filesystem::path(o.recordPath).extension().string();
    for (const host::VideoFormatInfo& f : host::VideoFormats())
        if (Upper(extension) == Upper(f.extension) && !f.takesQuality) {
            std::fprintf(stderr,
                         "ZORVEN.EXE: --record-quality does not apply to %s: a %s video is "
                         "%s, lossless, with no quality to choose (it chooses .mp4's)\n",
                         o.recordPath.c_str(), std::string(f.extension).c_str(),
                         Upper(f.codec).c_str());
            return false;
        }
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
    if (!DescriptorsAvailable()) {
        std::fprintf(stderr,
                     "ZORVEN: too many open files: the show needs %d free file descriptors "
                     "(see ulimit -n)\n",
                     kDescriptorsNeeded);
        return kStartupFailure;
    }
    MakePathsAbsolute(o);
    // Screenshots go where the user's files go, never beside the show (an installed show's
    // folder is not the user's to write).
    std::error_code ec;
    const host::ScreenshotPlace shots =
        host::FindScreenshotPlace(std::filesystem::current_path(ec), std::getenv);
    if (!RecordAllowed(o)) return 2;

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
    if (!NamesKnown(o, *c, show)) return 2;
    if (o.list) return ListParts(o, *c, show);

    // Who watches or keeps the show wants to know its course before it gets there; a start or
    // a frame range is checked against it before any file is opened (a run that opens none finds
    // a start past the end as it plays, without waiting for the survey). The survey starts
    // before the window or the encoder brings threads into this process.
    const bool capture = !o.framesDir.empty() || !o.recordPath.empty();
    const bool followed = o.display != Display::Headless || capture;
    const bool opensFiles = followed || !o.tracePath.empty();
    std::unique_ptr<Survey> survey;
    if (followed || (opensFiles && TimelineAsksTheSurvey(o))) {
        const container::Container& cc = *c;
        // Where a window may open, the survey leaves checkpoints of every part for the seeks:
        // its parts' copies outlive it as children of the launcher, which adopts them when it
        // has ended (see ProcessRunner::SurveyEnded). Without a display to name, the default is
        // a recording, which seeks nowhere.
        int surveyFd = -1, sockets[2] = {-1, -1};
        const bool displayNamed = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        if (!capture &&
            (o.display == Display::Window || (o.display == Display::Auto && displayNamed))) {
            surveyFd = memfd_create("zorven-survey", MFD_CLOEXEC);
            void* map = surveyFd >= 0 && ftruncate(surveyFd, sizeof(machine::SharedState)) == 0
                            ? mmap(nullptr, sizeof(machine::SharedState), PROT_READ | PROT_WRITE,
                                   MAP_SHARED, surveyFd, 0)
                            : MAP_FAILED;
            if (map != MAP_FAILED &&
                socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) == 0 &&
                prctl(PR_SET_CHILD_SUBREAPER, 1) == 0) {
                runner.WatchSurvey(static_cast<machine::SharedState*>(map), sockets[0]);
            } else {
                if (surveyFd >= 0) close(surveyFd);
                if (sockets[1] >= 0) close(sockets[1]);
                surveyFd = sockets[1] = -1;  // a survey without checkpoints
            }
        }
        survey = Survey::Start(
            [&](SurveyReport& report) { SurveyShow(cc, o, report, surveyFd, sockets[1]); });
        if (surveyFd >= 0) close(surveyFd);
        if (sockets[1] >= 0) close(sockets[1]);
        if (survey)
            survey->OnEnded([&runner] {
                if (const int taken = runner.SurveyEnded(); taken >= 0)
                    machine::TraceEvent("adopted", std::to_string(taken));
                prctl(PR_SET_CHILD_SUBREAPER, 0);  // every copy from here on is a child anyway
            });
    }
    if (opensFiles && !TimelineFits(o, show, survey.get())) return 2;
    if (followed) show.SetSurvey(std::move(survey));
    survey.reset();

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
                         "ZORVEN.EXE: --start %s is past the end of the show: it lasts %s\n",
                         Quoted(o.startText).c_str(), LengthText(outcome.length).c_str());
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
