// The machine on Linux: the host clock and futex waits, the machine mapped from the launcher's
// shared-memory descriptor, the frame hand-over across processes, the trace's appends and the DOS
// file services over the host's files (names in the current directory, any letter case).
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

void Attach() {
    if (IsAttached()) return;
    const char* fdText = std::getenv("ZORVEN_MACHINE_FD");
    if (fdText == nullptr) {
        CreateLocal();
        return;
    }
    const int fd = std::atoi(fdText);
    detail::AdoptHandedOverState(static_cast<SharedState*>(MapState(fd)));
    close(fd);
}

namespace detail {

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

int FileOpen(std::string_view name, std::string* notRegular) {
    detail::Beat();
    if (name.empty()) return -1;
    const int fd = OpenCaseInsensitive(std::string(name), notRegular);
    return fd >= 0 ? fd : -1;
}

bool FileSeek(int handle, std::int64_t position) {
    detail::Beat();
    if (position < 0) return false;
    return lseek(handle, position, SEEK_SET) == position;
}

std::int64_t FilePosition(int handle) {
    return lseek(handle, 0, SEEK_CUR);
}

std::int64_t FileSize(int handle) {
    struct stat st {};
    return fstat(handle, &st) == 0 ? st.st_size : -1;
}

std::int64_t FileRead(int handle, void* buffer, std::size_t count) {
    detail::Beat();
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = read(handle, out + done, count - done);
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

void FileClose(int handle) {
    if (handle >= 0) close(handle);
}

}  // namespace machine
