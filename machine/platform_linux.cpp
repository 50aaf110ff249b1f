// The machine on Linux: the host clock and futex waits, the machine mapped from the launcher's
// shared-memory descriptor, the frame hand-over across processes, the trace's appends and the DOS
// file services over the host's files (names in the current directory, any letter case).
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "machine/host_side.h"
#include "machine/internal.h"
#include "machine/machine.h"
#include "machine/platform.h"
#include "machine/state.h"

namespace machine {

namespace {

timespec Duration(std::int64_t nanos) {
    return {static_cast<time_t>(nanos / kNanosPerSecond),
            static_cast<long>(nanos % kNanosPerSecond)};
}

void* MapState(int fd) {
    void* p = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// This process is a part the launcher handed its machine to (not the launcher, not a test's
// own machine): only such a process keeps checkpoints of itself.
bool handedOver = false;

}  // namespace

// --- Clock and waits ---------------------------------------------------------------------------

std::int64_t MonotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

void SleepNanos(std::int64_t nanos) {
    if (nanos <= 0) return;
    const timespec ts = Duration(nanos);
    nanosleep(&ts, nullptr);
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
               std::int64_t timeoutNanos) {
    const timespec ts = Duration(timeoutNanos);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT, expected, &ts, nullptr,
            0);
}

void FutexWake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// --- The machine across processes --------------------------------------------------------------

SharedState* CreateSharedState(int fd, Pace pace, std::uint64_t heapBudget) {
    if (ftruncate(fd, sizeof(SharedState)) != 0) return nullptr;
    void* p = MapState(fd);
    return p == nullptr ? nullptr : CreateLauncherState(p, pace, heapBudget);
}

namespace {

// A survey's part: the socket through which the launcher that adopts its checkpoints hands its
// own machine (and trace) to one of them, and this process's own machine, kept open to be
// mapped again after such a resume (-1 in every other process).
int adopterSocket = -1;
int ownMachineFd = -1;

}  // namespace

void Attach() {
    if (IsAttached()) return;
    const char* fdText = std::getenv("ZORVEN_MACHINE_FD");
    if (fdText == nullptr) {
        CreateLocal();
        return;
    }
    const int fd = std::atoi(fdText);
    detail::AdoptHandedOverState(static_cast<SharedState*>(MapState(fd)));
    if (const char* socketText = std::getenv("ZORVEN_ADOPTER_FD")) {
        adopterSocket = std::atoi(socketText);
        ownMachineFd = fd;
        fcntl(adopterSocket, F_SETFD, FD_CLOEXEC);
        fcntl(ownMachineFd, F_SETFD, FD_CLOEXEC);
    } else {
        close(fd);
    }
    handedOver = true;
}

namespace {

// A copy of this process whose parent is this process's parent (`host`), as fork makes one: the
// host waits for every copy itself and hears how each ended. A copy made for the host dies with
// it, and ends at once if the host is gone already. A survey's copy (`adopter` not 0) outlives
// the survey, to be adopted by the launcher (see ServeAsCheckpoint): the survey may have ended
// before the copy first runs, which then finds the adopter its parent already.
pid_t CopyOfThisProcess(pid_t host, pid_t adopter) {
    const long pid = syscall(SYS_clone, CLONE_PARENT | SIGCHLD, 0, nullptr, nullptr, 0);
    if (pid == 0) {
        if (adopter == 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
        const pid_t parent = getppid();
        if (parent != host && (adopter == 0 || parent != adopter)) syscall(SYS_exit_group, 0);
    }
    return static_cast<pid_t>(pid);
}

// The machine as it stood when this checkpoint was made, in this process's own memory.
struct KeptMachine {
    ProgramView pc;
    std::uint64_t heapUsed;
};
KeptMachine kept;
std::int64_t lastBoundary = -1;

// How long a waiting survey checkpoint sleeps before it looks whether its survey or its adopter
// is still there: one that finds itself orphaned to anyone else ends itself.
constexpr std::int64_t kLingerNanos = 2 * kNanosPerSecond;

// The launcher's machine and trace, handed through the adopter socket (SCM_RIGHTS) for one
// resume; false when none came in time.
bool ReceiveAdopterMachine(int* machineFd, int* traceFd) {
    *machineFd = *traceFd = -1;
    pollfd p{adopterSocket, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return false;
    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(adopterSocket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) != 1) return false;
    int fds[2] = {-1, -1};
    int got = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        got = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        std::memcpy(fds, CMSG_DATA(c), static_cast<std::size_t>(std::min(got, 2)) * sizeof(int));
    }
    *machineFd = fds[0];
    *traceFd = got >= 2 ? fds[1] : -1;
    return *machineFd >= 0;
}

// Maps the machine of descriptor `fd` where this process's machine is, so that every pointer the
// part keeps into it stays good.
bool MapOver(SharedState& s, int fd) {
    return mmap(&s, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) !=
           MAP_FAILED;
}

// A checkpoint waits until it is woken, then puts its machine back and starts the copy that runs
// on; it returns only in that copy. A survey's checkpoint is first adopted by the launcher (it
// then dies with the launcher) and resumes on the launcher's machine, mapped over its own for
// the time it takes; the copy keeps that machine, and is one of the launcher's own parts.
void ServeAsCheckpoint(SharedState& s, int slot) {
    std::atomic<std::uint32_t>& go = s.checkpoints[slot].go;
    const bool survey = adopterSocket >= 0;
    bool adopted = false;  // it then dies with the launcher: no need to look
    for (;;) {
        const std::uint32_t word = go.load();
        if (word != kCheckpointResume && word != kCheckpointAdopt) {
            const bool look = survey && !adopted;
            FutexWait(go, word, look ? kLingerNanos : 10 * kNanosPerSecond);
            const pid_t parent = getppid();
            if (look && parent != s.checkpointHost && parent != s.checkpointAdopter)
                syscall(SYS_exit_group, 0);
            continue;
        }
        if (word == kCheckpointAdopt) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != s.checkpointAdopter) syscall(SYS_exit_group, 0);
            adopted = true;
            go.store(0);
            FutexWake(go);
            continue;
        }
        go.store(0);
        int machineFd = -1, traceFd = -1;
        if (survey) {
            if (!ReceiveAdopterMachine(&machineFd, &traceFd) || !MapOver(s, machineFd)) {
                if (machineFd >= 0) close(machineFd);
                if (traceFd >= 0) close(traceFd);
                if (!MapOver(s, ownMachineFd)) syscall(SYS_exit_group, 0);
                continue;
            }
            detail::UseTraceFd(true, traceFd);
        }
        s.pc = kept.pc;
        s.heapUsed = kept.heapUsed;
        s.dacBurstCount = 0;
        const pid_t copy = CopyOfThisProcess(s.checkpointHost, 0);
        if (copy == 0) {
            if (survey) {
                // From here on one of the launcher's parts: its copies are the launcher's own.
                close(machineFd);
                close(ownMachineFd);
                close(adopterSocket);
                adopterSocket = ownMachineFd = -1;
            }
            return;
        }
        s.resumedPid.store(copy < 0 ? -1 : copy);
        syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&s.resumedPid), FUTEX_WAKE, INT_MAX,
                nullptr, nullptr, 0);
        if (survey) {
            if (!MapOver(s, ownMachineFd)) syscall(SYS_exit_group, 0);
            detail::UseTraceFd(false, -1);
            close(machineFd);
            if (traceFd >= 0) close(traceFd);
        }
    }
}

}  // namespace

namespace detail {

void MaybeCheckpoint(SharedState& s) {
    const std::int64_t every = s.checkpointEvery;
    if (!handedOver || every <= 0) return;
    const std::int64_t boundary = s.pc.nextRetrace / every * every;
    if (boundary <= lastBoundary) return;
    lastBoundary = boundary;
    if (s.pc.virtualNanos < s.checkpointsCoveredBelow) return;  // the host has one already
    const std::uint32_t count = std::min<std::uint32_t>(s.checkpointCount, kMaxCheckpoints);
    for (std::uint32_t i = 0; i < count; ++i)
        if (s.checkpoints[i].boundary == boundary) return;  // kept by an earlier run of the part
    if (count == kMaxCheckpoints) return;
    FlushDacBurst();
    kept = {s.pc, s.heapUsed};
    SharedState::Checkpoint& slot = s.checkpoints[count];
    slot.go.store(0);
    const pid_t pid =
        CopyOfThisProcess(s.checkpointHost, adopterSocket < 0 ? 0 : s.checkpointAdopter);
    if (pid == 0) {
        ServeAsCheckpoint(s, static_cast<int>(count));
        return;
    }
    if (pid < 0) return;
    slot.pid = pid;
    slot.step = s.checkpointStep;
    slot.boundary = boundary;
    slot.nextRetrace = s.pc.nextRetrace;
    slot.virtualNanos = s.pc.virtualNanos;
    s.checkpointCount = count + 1;
}

void HandOverToHost(SharedState& s) {
    std::uint32_t wanted = s.frameReady.fetch_add(1) + 1;
    FutexWake(s.frameReady);
    for (;;) {
        std::uint32_t taken = s.frameTaken.load();
        if (taken == wanted) return;
        FutexWait(s.frameTaken, taken, 100'000'000);
        CheckQuit();
    }
}

// One write per line on an O_APPEND descriptor keeps lines of launcher and part whole. A short
// write (a full disk) gets one more try for the rest, which then says why; the start of a line
// cut short is taken back from a file, so that it holds whole lines up to the failure.
int AppendTraceLine(std::int32_t fd, std::string_view line) {
    std::size_t done = 0;
    int error = 0;
    for (int tries = 0; done < line.size() && tries < 2;) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
        ++tries;
    }
    if (done == line.size()) return 0;
    struct stat st {};
    if (done > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size >= static_cast<off_t>(done)) {
        const int ignored = ftruncate(fd, st.st_size - static_cast<off_t>(done));
        (void)ignored;
    }
    return error != 0 ? error : ENOSPC;
}

}  // namespace detail

// --- Files -------------------------------------------------------------------------------------

namespace {

// Opens without waiting: a FIFO would block the open until a writer came, a device might never
// answer. Only a regular file is kept, and it is read with ordinary blocking reads; -2 when the
// name is there but is something else.
int OpenRegular(const char* name, std::string* notRegular) {
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = name;
        close(fd);
        return -2;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// DOS looks names up without regard to letter case; the host's file system does not, so a
// name that does not exist as written is matched against the directory's entries.
int OpenCaseInsensitive(const std::string& name, std::string* notRegular) {
    int fd = OpenRegular(name.c_str(), notRegular);
    if (fd != -1 || name.find('/') != std::string::npos) return fd;
    DIR* dir = opendir(".");
    if (dir == nullptr) return -1;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            fd = OpenRegular(entry->d_name, notRegular);
            break;
        }
    }
    closedir(dir);
    return fd;
}

}  // namespace

namespace {

// Each open file's position, in this process's own memory: a copy of the process (a checkpoint)
// shares the open file with the process it was made from, but not where each reads.
std::map<int, std::int64_t> positions;

}  // namespace

int FileOpen(std::string_view name, std::string* notRegular) {
    detail::Beat();
    if (name.empty()) return -1;
    const int fd = OpenCaseInsensitive(std::string(name), notRegular);
    if (fd < 0) return -1;
    positions[fd] = 0;
    return fd;
}

bool FileSeek(int handle, std::int64_t position) {
    detail::Beat();
    if (position < 0 || lseek(handle, 0, SEEK_CUR) < 0) return false;
    positions[handle] = position;
    return true;
}

std::int64_t FilePosition(int handle) {
    if (lseek(handle, 0, SEEK_CUR) < 0) return -1;
    return positions[handle];
}

std::int64_t FileSize(int handle) {
    struct stat st {};
    return fstat(handle, &st) == 0 ? st.st_size : -1;
}

std::int64_t FileRead(int handle, void* buffer, std::size_t count) {
    detail::Beat();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    std::int64_t& at = positions[handle];
    while (done < count) {
        ssize_t n = pread(handle, out + done, count - done, at);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        at += n;
    }
    return static_cast<std::int64_t>(done);
}

void FileClose(int handle) {
    if (handle < 0) return;
    positions.erase(handle);
    close(handle);
}

}  // namespace machine
