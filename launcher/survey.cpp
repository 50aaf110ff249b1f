// Running the survey in a child process and reading its report from a pipe.
#include "launcher/survey.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/reporting_child.h"

namespace launcher {

namespace {

// A pipe can take part of a line, so the loop goes on from where the last write stopped. Any error
// but EINTR drops the rest without a word to the caller.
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
    WriteLine(fd_, "step " + std::to_string(step.step) + " " + std::to_string(step.first) + " " +
                       step.name + "\n");
}

// Writes only when the clock has moved since the last line, so repeated calls within one retrace
// add nothing to the pipe.
void SurveyReport::Idle() {
    if (state_ == nullptr) return;
    const std::int64_t reached = state_->pc.nextRetrace;
    if (reached == told_) return;
    told_ = reached;
    WriteLine(fd_, "at " + std::to_string(reached) + "\n");
}

void SurveyReport::Ended(std::int64_t length) {
    WriteLine(fd_, "end " + std::to_string(length) + "\n");
}

std::unique_ptr<Survey> Survey::Start(const std::function<void(SurveyReport&)>& run) {
    const host::ReportingChild child = host::StartReportingChild([&](int fd) {
        // Signals meant for the show are the launcher's to act on.
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        // Undoes a handler inherited across the fork, so that SIGTERM ends this child at once.
        signal(SIGTERM, SIG_DFL);
        SurveyReport report(fd);
        run(report);
    });
    if (child.pid < 0) return nullptr;
    // ReadInto reads until the pipe is empty; without this its last read would block the caller.
    fcntl(child.fd, F_SETFL, O_NONBLOCK);
    std::unique_ptr<Survey> survey(new Survey);
    survey->pid_ = child.pid;
    survey->fd_ = child.fd;
    return survey;
}

Survey::~Survey() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0) {
        // Reap sets pid_ to -1 once the child is collected, so a process number since reused is
        // not killed here.
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void Survey::Take(const std::string& line, show::StepTable* table) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "step") {
        int index = -1;
        std::int64_t first = -1;
        in >> index >> first;
        if (table) table->Surveyed(index, first);
    } else if (word == "at") {
        std::int64_t reached = -1;
        in >> reached;
        // Lines kept by Poll or Await are taken again in Update, and must not move the mark back:
        // after 700 was reached, a replayed "at 350" leaves 700.
        reached_ = std::max(reached_, reached);
    } else if (word == "end") {
        std::int64_t length = -1;
        in >> length;
        if (table) table->SurveyedLength(length);
        done_ = true;
    }
}

void Survey::Update(show::StepTable& table) {
    // Kept lines came out of the pipe earlier, so they go to the table before anything newly read.
    for (const std::string& line : taken_) Take(line, &table);
    taken_.clear();
    ReadInto(&table, nullptr);
    Reap();
}

void Survey::Poll() {
    ReadInto(nullptr, &taken_);
    Reap();
}

void Survey::Reap() {
    // The "end" line can arrive while the child is still exiting; waitpid then gives 0 and a later
    // Update or Poll tries again.
    if (!done_ || pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != pid_) return;
    pid_ = -1;
    if (ended_) ended_();
}

void Survey::Await(
    show::StepTable& ahead,
    const std::function<bool(const show::StepTable&, std::int64_t reached)>& enough) {
    for (;;) {
        // Reading comes before the test, so lines already waiting count. Nothing is reaped here:
        // the OnEnded callback waits for Update or Poll.
        ReadInto(&ahead, &taken_);
        if (done_ || enough(ahead, reached_)) return;
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 1000);
    }
}

void Survey::ReadInto(show::StepTable* table, std::vector<std::string>* keep) {
    if (fd_ < 0 || done_) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<std::size_t>(n));
            // A read may stop inside a line: "at 3" stays in pending_ until "50\n" completes it as
            // "at 350".
            for (auto nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                Take(line, table);
                if (keep != nullptr) keep->push_back(line);
            }
            continue;
        }
        if (n == 0) {
            // The child ended: whatever it did not say is not known.
            done_ = true;
            close(fd_);
            fd_ = -1;
        } else if (errno == EINTR) {
            continue;
        }
        return;
    }
}

}  // namespace launcher
