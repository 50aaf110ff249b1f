// Running the survey in a child process and reading its report from a pipe.
#include "launcher/survey.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace launcher {

namespace {

void WriteLine(int fd, const std::string& line) {
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void SurveyReport::StepStarted(const show::StepStart& step) {
    WriteLine(fd_, "step " + std::to_string(step.step) + " " + std::to_string(step.first) + " " + step.name + "\n");
}

void SurveyReport::Ended(std::int64_t length) { WriteLine(fd_, "end " + std::to_string(length) + "\n"); }

std::unique_ptr<Survey> Survey::Start(const std::function<void(SurveyReport&)>& run) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        close(fds[0]);
        // Nothing of the survey is seen or heard: its parts' messages and its closing line go
        // nowhere, and signals meant for the show are the launcher's to act on.
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        signal(SIGTERM, SIG_DFL);
        SurveyReport report(fds[1]);
        run(report);
        _exit(0);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::unique_ptr<Survey> survey(new Survey);
    survey->pid_ = pid;
    survey->fd_ = fds[0];
    return survey;
}

Survey::~Survey() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void Survey::Take(const std::string& line, show::StepTable& table) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "step") {
        int index = -1;
        std::int64_t first = -1;
        in >> index >> first;
        table.Surveyed(index, first);
    } else if (word == "end") {
        std::int64_t length = -1;
        in >> length;
        table.SurveyedLength(length);
        done_ = true;
    }
}

void Survey::Update(show::StepTable& table) {
    if (fd_ < 0 || done_) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<std::size_t>(n));
            for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
                Take(pending_.substr(0, nl), table);
                pending_.erase(0, nl + 1);
            }
            continue;
        }
        if (n == 0) {
            // The child ended: whatever it did not say is not known.
            done_ = true;
            close(fd_);
            fd_ = -1;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;  // gone: no zombie kept
        } else if (errno == EINTR) {
            continue;
        }
        return;
    }
}

}  // namespace launcher
