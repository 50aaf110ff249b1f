// Starting a reporting child: a pipe, a fork, the parent-death signal, silent streams.
#include "host/reporting_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

namespace host {

ReportingChild StartReportingChild(const std::function<void(int fd)>& run) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);  // the launcher went before the signal was set
        close(fds[0]);
        // What the child's libraries and programs say on the way goes nowhere.
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        run(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

}  // namespace host
