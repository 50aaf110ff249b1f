// The DOS file services over the host's files: names in the current directory, any letter case.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "machine/internal.h"
#include "machine/machine.h"

namespace machine {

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
