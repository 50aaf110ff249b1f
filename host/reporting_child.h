// A child process that reports back through a pipe and dies with the launcher: the renderer
// probe and the survey each run their work in one, unseen and unheard.
#pragma once

#include <sys/types.h>

#include <functional>

namespace host {

struct ReportingChild {
    pid_t pid = -1;  // -1: it could not be started
    int fd = -1;     // the read end of its pipe (close-on-exec)
};

// Forks a child whose standard streams go to /dev/null, which calls `run` with the write end of
// the pipe and exits without any clean-up (a display driver may not like being unloaded). The
// child is killed when the launcher ends.
ReportingChild StartReportingChild(const std::function<void(int fd)>& run);

}  // namespace host
