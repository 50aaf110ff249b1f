// Parts never exist as files: each is copied into a memfd and executed from there.
#include "launcher/part_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

}  // namespace

StartedPart StartPart(std::span<const std::uint8_t> image, const std::string& name, int machineFd, int traceFd) {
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
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        started.error = std::string("cannot start a process: ") + std::strerror(errno);
        close(imageFd);
        return started;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        KeepAcrossExec(machineFd);
        KeepAcrossExec(traceFd);
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "ZORVEN_MACHINE_FD=", 18) != 0) env.push_back(*e);
        env.push_back(fdSetting.data());
        env.push_back(nullptr);
        std::string argv0 = name;
        char* argv[] = {argv0.data(), nullptr};
        fexecve(imageFd, argv, env.data());
        std::fprintf(stderr, "ZORVEN: cannot run %s: %s\n", name.c_str(), std::strerror(errno));
        _exit(127);
    }
    close(imageFd);
    started.pid = pid;
    return started;
}


}  // namespace launcher
