// Parts never exist as files: each is copied into a memfd and executed from there.
//
// The child is started the way posix_spawn starts one: it shares the launcher's memory and the
// launcher waits until it has called exec (or given up), so nothing of the launcher's large
// address space (SDL, the codecs and their libraries) is copied for a process that replaces it
// at once. Such a child runs on a stack of its own and only makes system calls; everything it
// needs is prepared before it starts, and signals are blocked around the start so that none of
// the launcher's handlers can run in it.
#include "launcher/part_process.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "container/container.h"
#include "launcher/part_image.h"
#include "launcher/stop_signals.h"
#include "machine/platform.h"

extern char** environ;

namespace launcher {

namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void KeepAcrossExec(int fd) {
    if (fd < 0) return;
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

// What the child needs, prepared by the launcher; execError is the child's answer when exec
// failed (the memory is shared, and the launcher reads it once the child has gone on).
struct ChildStart {
    int imageFd;
    int machineFd;
    int traceFd;
    int adopterFd;
    pid_t parent;
    char** argv;
    char** envp;
    sigset_t mask;  // the launcher's signal mask, which the part starts with
    int execError;
};

// Ends the child with `code`. The exit system call itself: a call of _exit, which never
// returns, has the address sanitizer check the stack it runs on, and the child's own small
// stack makes it warn into the launcher's standard error.
int ExitChild(int code) {
    syscall(SYS_exit_group, code);
    return code;
}

int ChildMain(void* arg) {
    auto* start = static_cast<ChildStart*>(arg);
    // The launcher's handlers would run here on its memory: the child takes the defaults (exec
    // would reset them anyway) before it lets signals in again.
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction action;
        if (sigaction(s, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
    // Ctrl+C and a hang-up reach the whole process group; they are the launcher's to act on (it
    // ends the part and finishes what it keeps), so the part ignores them.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGHUP, &ignore, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != start->parent) return ExitChild(127);
    KeepAcrossExec(start->machineFd);
    KeepAcrossExec(start->traceFd);
    KeepAcrossExec(start->adopterFd);
    sigprocmask(SIG_SETMASK, &start->mask, nullptr);
    fexecve(start->imageFd, start->argv, start->envp);
    start->execError = errno;
    return ExitChild(127);
}

// The child's stack: exec needs little, and the launcher starts one part at a time.
alignas(64) char gChildStack[64 * 1024];

}  // namespace

StartedPart StartPart(std::span<const std::uint8_t> image, const std::string& name, int machineFd,
                      int traceFd, int adopterFd) {
    StartedPart started;
    int imageFd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (imageFd < 0) {
        started.error = std::string("cannot make room for the image: ") + std::strerror(errno);
        return started;
    }
    if (!WriteAll(imageFd, image.data(), image.size())) {
        started.error = std::string("cannot copy the image: ") + std::strerror(errno);
        close(imageFd);
        return started;
    }
    // The image is read-only from here on: nothing can change what runs.
    fcntl(imageFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);

    std::string fdSetting = "ZORVEN_MACHINE_FD=" + std::to_string(machineFd);
    std::string adopterSetting = "ZORVEN_ADOPTER_FD=" + std::to_string(adopterFd);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZORVEN_MACHINE_FD=", 18) != 0 &&
            std::strncmp(*e, "ZORVEN_ADOPTER_FD=", 18) != 0)
            env.push_back(*e);
    env.push_back(fdSetting.data());
    if (adopterFd >= 0) env.push_back(adopterSetting.data());
    env.push_back(nullptr);
    std::string argv0 = name;
    char* argv[] = {argv0.data(), nullptr};

    ChildStart start{imageFd, machineFd, traceFd, adopterFd, getpid(), argv, env.data(), {}, 0};
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &start.mask);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = clone(ChildMain, gChildStack + sizeof gChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                      &start);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
    close(imageFd);
    if (pid < 0) {
        started.error = std::string("cannot start a process: ") + std::strerror(cloneError);
        return started;
    }
    // The child has exec'd or ended; when exec failed it ends with code 127, as before.
    if (start.execError != 0) {
        std::fprintf(stderr, "ZORVEN: cannot run %s: %s\n", container::PrintableName(name).c_str(),
                     ExecFailure(image, start.execError).c_str());
        started.execFailed = true;
    }
    started.pid = pid;
    return started;
}

namespace {

// The image's program interpreter (PT_INTERP) as written, or nullopt when it has none; `damaged`
// when the path does not lie in the image or does not end where its segment does.
std::optional<std::string> Interpreter(std::span<const std::uint8_t> image, bool* damaged) {
    *damaged = false;
    Elf64_Ehdr header;
    if (image.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, image.data(), sizeof header);
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        const std::uint64_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
        if (header.e_phentsize != sizeof(Elf64_Phdr) || at + sizeof(Elf64_Phdr) > image.size())
            return std::nullopt;
        Elf64_Phdr segment;
        std::memcpy(&segment, image.data() + at, sizeof segment);
        if (segment.p_type != PT_INTERP) continue;
        if (segment.p_filesz == 0 || segment.p_offset > image.size() ||
            segment.p_filesz > image.size() - segment.p_offset) {
            *damaged = true;
            return std::string();
        }
        const char* text = reinterpret_cast<const char*>(image.data() + segment.p_offset);
        const std::size_t length = strnlen(text, segment.p_filesz);
        *damaged = length + 1 != segment.p_filesz;
        return std::string(text, length);
    }
    return std::nullopt;
}

}  // namespace

std::string ExecFailure(std::span<const std::uint8_t> image, int error) {
    bool damaged = false;
    const std::optional<std::string> interpreter = Interpreter(image, &damaged);
    if (interpreter && (error == ENOENT || error == ENOEXEC || error == ELIBBAD ||
                        error == EACCES || error == ENOTDIR || error == ENAMETOOLONG)) {
        std::string shown = container::PrintableName(*interpreter);
        shown.insert(shown.begin(), '\'');
        shown.push_back('\'');
        if (damaged) return "its program interpreter's path is damaged (" + shown + ")";
        struct stat st {};
        if (stat(interpreter->c_str(), &st) != 0)
            return "its program interpreter " + shown + " does not exist on this system";
        if (!S_ISREG(st.st_mode)) return "its program interpreter " + shown + " is no file";
        return "its program interpreter " + shown + " cannot run it: " + std::strerror(error);
    }
    return std::strerror(error);
}

namespace {

// Whether process `pid` is stopped by a signal or a tracer: its state in /proc/PID/stat, the
// letter after the name in parentheses (which may itself hold spaces and parentheses).
bool Stopped(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* f = std::fopen(path, "re");
    if (f == nullptr) return false;
    char text[512];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* close = std::strrchr(text, ')');
    return close != nullptr && close[1] == ' ' && (close[2] == 'T' || close[2] == 't');
}

show::PartEnd Ended(int status) {
    if (WIFSIGNALED(status))
        return {show::PartEnd::Signalled, WTERMSIG(status), strsignal(WTERMSIG(status))};
    return {show::PartEnd::Exited, WEXITSTATUS(status), {}};
}

}  // namespace

void HangWatch::Restart(std::uint32_t beat, std::int64_t now) {
    beat_ = beat;
    since_ = now;
}

bool HangWatch::Hung(std::uint32_t beat, std::int64_t now) {
    if (beat != beat_) {
        Restart(beat, now);
        return false;
    }
    return now - since_ > limitNanos_;
}

std::string ProcessRunner::Refuse(std::span<const std::uint8_t> image) const {
    const ImageVerdict verdict = CheckPartImage(image);
    return verdict == ImageVerdict::Part ? std::string() : std::string(Describe(verdict));
}

// What a part that starts or resumes begins with: no frame handed over or taken yet, the
// heartbeat as it stands, the checkpoints asked for and who keeps them.
void ProcessRunner::BeginPart() {
    state_.checkpointEvery = checkpointEvery_;
    state_.checkpointHost = getpid();
    state_.checkpointsCoveredBelow = adopted_ ? std::min(surveyedUpTo_, surveyCovers_) : 0;
    framesTaken_ = 0;
    state_.frameReady = 0;
    state_.frameTaken = 0;
    beatAtStart_ = state_.heartbeat.load();
}

std::string ProcessRunner::Start(std::span<const std::uint8_t> image, const std::string& name) {
    BeginPart();
    StartedPart part = StartPart(image, name, machineFd_, state_.traceFd, adopterSocket_);
    pid_ = part.pid;
    name_ = name;
    execFailed_ = part.execFailed;
    return part.pid < 0 ? part.error : std::string();
}

show::PartEnd ProcessRunner::Wait(show::PartHost& host) {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    HangWatch watch(timeoutSeconds_);
    watch.Restart(state_.heartbeat.load(), machine::MonotonicNanos());
    show::PartEnd end;
    for (;;) {
        if (host.Interrupted()) {
            end.kind = show::PartEnd::Interrupted;
            break;
        }
        const std::uint32_t ready = state_.frameReady.load();
        if (ready != framesTaken_) {
            // A retrace a part could not have reached (it wrote the field) is not served.
            if (const std::int64_t retrace = state_.capturedRetrace;
                retrace >= 0 && retrace <= machine::RetraceIndexAt(machine::kMaxVirtualNanos))
                host.Frame(retrace);
            if (host.Interrupted()) continue;  // the part is ended, not released
            framesTaken_ = ready;
            state_.frameTaken.store(ready);
            machine::FutexWake(state_.frameTaken);
            watch.Restart(state_.heartbeat.load(), machine::MonotonicNanos());
            continue;
        }
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno == ECHILD)) {
            end = Ended(status);
            pid_ = -1;
            // Exit code 127 before the first machine call: the dynamic loader gave up on the
            // image (a library or a symbol missing, a damaged relocation), in a line of its own
            // above; said in the launcher's words too.
            if (end.kind == show::PartEnd::Exited && end.code == 127 && !execFailed_ &&
                state_.heartbeat.load() == beatAtStart_)
                std::fprintf(stderr,
                             "ZORVEN: %s could not be loaded (exit 127): the dynamic loader "
                             "refused it (its own message is above); the show goes on\n",
                             container::PrintableName(name_).c_str());
            break;
        }
        if (const std::int64_t now = machine::MonotonicNanos();
            watch.Hung(state_.heartbeat.load(), now)) {
            // A stopped part (SIGSTOP, a debugger) does not hang: the show waits for it, and the
            // watch starts again from when it goes on.
            if (!Stopped(pid_)) {
                end.kind = show::PartEnd::Hung;
                break;
            }
            watch.Restart(state_.heartbeat.load(), now);
        }
        host.Idle();
        if (host.Interrupted()) continue;
        if (state_.captureFrames) {
            machine::FutexWait(state_.frameReady, ready, host.IdleNanos());
            if (state_.frameReady.load() == ready && pidfd >= 0) {
                pollfd p{pidfd, POLLIN, 0};
                poll(&p, 1, 0);
            }
        } else if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, 200);
        } else {
            machine::SleepNanos(10'000'000);
        }
    }
    if (pidfd >= 0) close(pidfd);
    return end;
}

show::PartEnd ProcessRunner::End() {
    // Ends a part the show no longer wants and waits for it, so that no process is left behind.
    if (pid_ < 0) return {};
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return Ended(status);
}

int ProcessRunner::StopAsked() const {
    return StopSignal();
}

ProcessRunner::~ProcessRunner() {
    DropCheckpoints();
    DropSurveyCheckpoints();
}

void ProcessRunner::KeepCheckpoints(std::int64_t retraces) {
    if (leaving_) return;
    checkpointEvery_ = std::max<std::int64_t>(retraces, 0);
}

void ProcessRunner::LeaveCheckpoints(int adopterSocket, std::int64_t retraces) {
    adopterSocket_ = adopterSocket;
    leaving_ = true;
    checkpointEvery_ = std::max<std::int64_t>(retraces, 0);
}

void ProcessRunner::WatchSurvey(machine::SharedState* survey, int socket) {
    survey_ = survey;
    surveySocket_ = socket;
}

bool ProcessRunner::Waiting(machine::SharedState& table, std::uint32_t i) {
    // The table is in the parts' reach: only a process that is a child of ours, not the running
    // part, and not ended yet is taken for a checkpoint.
    const pid_t pid = table.checkpoints[i].pid;
    if (pid <= 0 || pid == pid_) return false;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    if (info.si_pid == 0) return true;
    waitpid(pid, nullptr, WNOHANG);  // ended: reaped, and forgotten
    table.checkpoints[i].pid = 0;
    return false;
}

void ProcessRunner::Drop(machine::SharedState& table, std::uint32_t i) {
    if (Waiting(table, i)) {
        const pid_t pid = table.checkpoints[i].pid;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    table.checkpoints[i].pid = 0;
    table.checkpoints[i].boundary = -1;
}

int ProcessRunner::SurveyEnded() {
    if (survey_ == nullptr || adopted_) return -1;
    const std::uint32_t count =
        std::min<std::uint32_t>(survey_->checkpointCount, machine::kMaxCheckpoints);
    if (checkpointEvery_ <= 0) {
        DropSurveyCheckpoints();  // no one here seeks
        return -1;
    }
    // Each is woken once to take the launcher for the process it dies with; then it is ours.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!Waiting(*survey_, i)) continue;
        survey_->checkpoints[i].go.store(machine::kCheckpointAdopt);
        machine::FutexWake(survey_->checkpoints[i].go);
    }
    const std::int64_t giveUp = machine::MonotonicNanos() + 5 * machine::kNanosPerSecond;
    surveyCovers_ = machine::kMaxVirtualNanos + 1;  // the whole show, unless the table filled
    for (std::uint32_t i = 0; i < count; ++i) {
        auto& c = survey_->checkpoints[i];
        while (Waiting(*survey_, i) && c.go.load() == machine::kCheckpointAdopt &&
               machine::MonotonicNanos() < giveUp)
            machine::FutexWait(c.go, machine::kCheckpointAdopt, 10'000'000);
        if (c.go.load() != 0) Drop(*survey_, i);
    }
    if (count == machine::kMaxCheckpoints) {
        surveyCovers_ = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            if (survey_->checkpoints[i].pid > 0)
                surveyCovers_ = std::max(surveyCovers_, survey_->checkpoints[i].virtualNanos);
    }
    adopted_ = true;
    state_.checkpointsCoveredBelow = std::min(surveyedUpTo_, surveyCovers_);
    int taken = 0;
    for (std::uint32_t i = 0; i < count; ++i) taken += survey_->checkpoints[i].pid > 0 ? 1 : 0;
    return taken;
}

void ProcessRunner::SurveyedUpTo(std::int64_t nanos) {
    surveyedUpTo_ = nanos;
    // The running part reads it at its next checkpoint boundary.
    state_.checkpointsCoveredBelow = adopted_ ? std::min(surveyedUpTo_, surveyCovers_) : 0;
}

show::PartRunner::Checkpoint ProcessRunner::CheckpointAtOrBefore(std::int64_t retrace,
                                                                 std::int64_t surveyedBefore) {
    Checkpoint found;
    auto scan = [&](machine::SharedState& table, bool surveyed) {
        const std::uint32_t count =
            std::min<std::uint32_t>(table.checkpointCount, machine::kMaxCheckpoints);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto& c = table.checkpoints[i];
            if (c.nextRetrace > retrace || (found.index >= 0 && c.nextRetrace <= found.nextRetrace))
                continue;
            if (surveyed && c.virtualNanos >= surveyedBefore) continue;
            if (!Waiting(table, i)) continue;
            found = {static_cast<int>(i), c.nextRetrace, c.virtualNanos, c.step, surveyed};
        }
    };
    scan(state_, false);
    if (adopted_) scan(*survey_, true);
    return found;
}

std::string ProcessRunner::Wake(machine::SharedState& table, std::uint32_t i) {
    const pid_t from = table.checkpoints[i].pid;
    BeginPart();
    state_.resumedPid.store(0);
    table.checkpoints[i].go.store(machine::kCheckpointResume);
    machine::FutexWake(table.checkpoints[i].go);
    // The checkpoint answers within microseconds; a generous bound for a loaded machine.
    const std::int64_t giveUp = machine::MonotonicNanos() + 5 * machine::kNanosPerSecond;
    pid_t resumed = 0;
    while ((resumed = state_.resumedPid.load()) == 0) {
        if (machine::MonotonicNanos() > giveUp || !Waiting(table, i)) break;
        const timespec wait{0, 10'000'000};
        syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&state_.resumedPid), FUTEX_WAIT, 0,
                &wait, nullptr, 0);
    }
    siginfo_t info{};
    if (resumed <= 0 || resumed == from ||
        waitid(P_PID, static_cast<id_t>(resumed), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        Drop(table, i);
        return "the checkpoint did not resume";
    }
    pid_ = resumed;
    execFailed_ = false;
    return {};
}

std::string ProcessRunner::Resume(const Checkpoint& checkpoint) {
    const auto i = static_cast<std::uint32_t>(checkpoint.index);
    if (!checkpoint.surveyed) {
        if (checkpoint.index < 0 || i >= machine::kMaxCheckpoints || !Waiting(state_, i))
            return "the checkpoint is gone";
        return Wake(state_, i);
    }
    if (!adopted_ || checkpoint.index < 0 || i >= machine::kMaxCheckpoints || !Waiting(*survey_, i))
        return "the checkpoint is gone";
    // A survey's checkpoint resumes on this machine: it is handed the machine's descriptor, and
    // the trace's, with which the copy it starts traces.
    int fds[2] = {machineFd_, state_.traceFd};
    const int n = state_.traceFd >= 0 ? 2 : 1;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(static_cast<std::size_t>(n) * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(static_cast<std::size_t>(n) * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds, static_cast<std::size_t>(n) * sizeof(int));
    if (sendmsg(surveySocket_, &message, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) {
        Drop(*survey_, i);
        return std::string("cannot hand the machine over: ") + std::strerror(errno);
    }
    return Wake(*survey_, i);
}

void ProcessRunner::DropCheckpointsAfter(std::int64_t retrace) {
    if (leaving_) return;
    const std::uint32_t count =
        std::min<std::uint32_t>(state_.checkpointCount, machine::kMaxCheckpoints);
    for (std::uint32_t i = 0; i < count; ++i)
        if (state_.checkpoints[i].nextRetrace > retrace) Drop(state_, i);
}

void ProcessRunner::DropCheckpoints() {
    if (leaving_) return;
    const std::uint32_t count =
        std::min<std::uint32_t>(state_.checkpointCount, machine::kMaxCheckpoints);
    for (std::uint32_t i = 0; i < count; ++i) Drop(state_, i);
    state_.checkpointCount = 0;
}

void ProcessRunner::DropSurveyCheckpoints() {
    if (survey_ == nullptr) return;
    const std::uint32_t count =
        std::min<std::uint32_t>(survey_->checkpointCount, machine::kMaxCheckpoints);
    for (std::uint32_t i = 0; i < count; ++i) Drop(*survey_, i);
}

}  // namespace launcher
