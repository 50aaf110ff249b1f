// Checkpoints of a running part: the part runner keeps stopped copies of the part's process and
// resumes one of them, the part's own memory and the machine as they were then; and those a
// survey's runner leaves, taken over and resumed on the launcher's machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/part_process.h"
#include "machine/host_side.h"
#include "show/key_log.h"

namespace {

// Serves frames, noting what the part wrote at each, and asks for the part to be ended once
// `stopAt` has been handed over.
class Host : public show::PartHost {
  public:
    explicit Host(const machine::SharedState& s) : s_(s) {}
    void Frame(std::int64_t retrace) override {
        seen[retrace] = {s_.pc.video[0], s_.pc.video[1]};
        if (retrace >= stopAt) stopped = true;
    }
    bool Interrupted() override { return stopped; }
    void Idle() override {}
    std::int64_t IdleNanos() const override { return 10'000'000; }

    std::int64_t stopAt = 1 << 30;
    bool stopped = false;
    std::map<std::int64_t, std::pair<int, int>> seen;  // retrace: waits counted, clock's retrace

  private:
    const machine::SharedState& s_;
};

std::vector<std::uint8_t> Fixture() {
    std::ifstream in(FIXTURE_PART_PATH, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Resumes `at` with frames wanted from retrace 27 on: the fixture's own count of its waits and
// its clock go on together from where the checkpoint was, to its 60th wait (which hands over
// retrace 60) and its own exit code.
void ResumeToTheEnd(launcher::ProcessRunner& runner, const show::PartRunner::Checkpoint& at,
                    const machine::SharedState& s) {
    Host resumed(s);
    ASSERT_EQ(runner.Resume(at), "");
    const show::PartEnd end = runner.Wait(resumed);
    EXPECT_EQ(end.kind, show::PartEnd::Exited);
    EXPECT_EQ(end.code, 7);
    ASSERT_FALSE(resumed.seen.empty());
    EXPECT_EQ(resumed.seen.begin()->first, 27);
    EXPECT_EQ(resumed.seen.rbegin()->first, 60);
    for (const auto& [retrace, wrote] : resumed.seen) {
        EXPECT_EQ(wrote.first, wrote.second) << "at retrace " << retrace;
        EXPECT_EQ(wrote.second, retrace - 1) << "at retrace " << retrace;
    }
}

TEST(Checkpoints, APartResumesFromTheLatestCheckpointAtOrBeforeTheTarget) {
    const int fd = memfd_create("machine", MFD_CLOEXEC);
    machine::SharedState* s = machine::CreateSharedState(fd, machine::Pace::Retrace, 1 << 20);
    ASSERT_NE(s, nullptr);
    s->captureFrames = 1;
    s->captureFrom = 0;
    const std::vector<std::uint8_t> image = Fixture();
    std::vector<pid_t> copies;
    {
        launcher::ProcessRunner runner(*s, fd, 30.0);
        runner.KeepCheckpoints(10);
        Host first(*s);
        first.stopAt = 35;
        ASSERT_EQ(runner.Start(image, "COUNT.EXE"), "");
        ASSERT_EQ(runner.Wait(first).kind, show::PartEnd::Interrupted);
        runner.End();
        machine::ReclaimMachine();

        // Made every 10 retraces: the one for retrace 20 is the latest at or before 27, none
        // after 27 is taken.
        const show::PartRunner::Checkpoint at = runner.CheckpointAtOrBefore(27, 0);
        ASSERT_GE(at.index, 0);
        EXPECT_GE(at.nextRetrace, 20);
        EXPECT_LE(at.nextRetrace, 27);
        EXPECT_LT(runner.CheckpointAtOrBefore(9, 0).nextRetrace, 10);
        for (std::uint32_t i = 0; i < s->checkpointCount; ++i)
            copies.push_back(s->checkpoints[i].pid);

        // Resumed, with frames wanted from 27 on: the part's own count and its clock go on
        // together from where the checkpoint was, to its 60th wait and its own exit code.
        s->captureFrom = 27;
        ResumeToTheEnd(runner, at, *s);

        // Checkpoints after a retrace are ended; the ones before stay.
        runner.DropCheckpointsAfter(15);
        EXPECT_LE(runner.CheckpointAtOrBefore(60, 0).nextRetrace, 15);
        EXPECT_GE(runner.CheckpointAtOrBefore(60, 0).index, 0);
    }
    // The runner gone, no copy is left, not even as a zombie.
    EXPECT_FALSE(copies.empty());
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    for (pid_t pid : copies) EXPECT_NE(kill(pid, 0), 0) << pid;
    close(fd);
}

// The retraces of the trace's "retrace" lines (the first field of each line).
std::set<std::int64_t> TracedRetraces(int fd) {
    std::string text(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    std::set<std::int64_t> retraces;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\tretrace") != std::string::npos) retraces.insert(std::stoll(line));
    return retraces;
}

TEST(Checkpoints, ASurveysCheckpointGoesOnOnTheLaunchersMachineAsLongAsTheRunIsTheSurveys) {
    // The launcher's machine, traced; the survey's machine, made here and mapped by both.
    const int fd = memfd_create("machine", MFD_CLOEXEC);
    machine::SharedState* s = machine::CreateSharedState(fd, machine::Pace::Retrace, 1 << 20);
    ASSERT_NE(s, nullptr);
    // A descriptor number no process of the survey has of its own.
    const int traceFd = fcntl(memfd_create("trace", MFD_CLOEXEC), F_DUPFD_CLOEXEC, 200);
    s->traceFd = traceFd;
    const int surveyFd = memfd_create("survey", MFD_CLOEXEC);
    ASSERT_EQ(ftruncate(surveyFd, sizeof(machine::SharedState)), 0);
    void* map = mmap(nullptr, sizeof(machine::SharedState), PROT_READ | PROT_WRITE, MAP_SHARED,
                     surveyFd, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* survey = static_cast<machine::SharedState*>(map);
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::vector<std::uint8_t> image = Fixture();
    std::vector<pid_t> copies;
    {
        launcher::ProcessRunner runner(*s, fd, 30.0);
        runner.WatchSurvey(survey, sockets[0]);
        runner.KeepCheckpoints(10);

        // The survey: COUNT.EXE run to its end unseen, in step 3, leaving a checkpoint every
        // 10 retraces; then the survey's process ends, its part's copies left behind.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            machine::SharedState* own =
                machine::CreateSharedState(surveyFd, machine::Pace::Retrace, 1 << 20);
            own->checkpointAdopter = getppid();
            own->checkpointStep = 3;
            launcher::ProcessRunner leaving(*own, surveyFd, 30.0);
            leaving.LeaveCheckpoints(sockets[1], 10);
            Host unseen(*own);
            const bool ran =
                leaving.Start(image, "COUNT.EXE").empty() && leaving.Wait(unseen).code == 7;
            _exit(ran ? 0 : 1);
        }
        close(sockets[1]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
        runner.SurveyEnded();
        for (std::uint32_t i = 0; i < survey->checkpointCount; ++i)
            copies.push_back(survey->checkpoints[i].pid);

        // Usable while no key typed into this run went in before the checkpoint was made: one
        // typed as the retrace before its next one was handed over did (the next earlier
        // checkpoint is taken), one typed as its next retrace was handed over did not; forgotten,
        // the key no longer counts.
        show::KeyLog keys({});
        const show::PartRunner::Checkpoint at =
            runner.CheckpointAtOrBefore(27, keys.ScriptedOnlyBefore());
        ASSERT_GE(at.index, 0);
        EXPECT_TRUE(at.surveyed);
        EXPECT_EQ(at.step, 3);
        EXPECT_GE(at.nextRetrace, 20);
        EXPECT_LE(at.nextRetrace, 27);
        keys.Typed(at.nextRetrace - 1, 0x1C0D);
        const show::PartRunner::Checkpoint before =
            runner.CheckpointAtOrBefore(27, keys.ScriptedOnlyBefore());
        EXPECT_TRUE(before.surveyed);
        EXPECT_LT(before.nextRetrace, at.nextRetrace);
        EXPECT_TRUE(keys.ForgetFrom(at.nextRetrace - 1));
        keys.Typed(at.nextRetrace, 0x1C0D);
        EXPECT_EQ(runner.CheckpointAtOrBefore(27, keys.ScriptedOnlyBefore()).nextRetrace,
                  at.nextRetrace);
        EXPECT_TRUE(keys.ForgetFrom(at.nextRetrace));
        EXPECT_EQ(runner.CheckpointAtOrBefore(27, keys.ScriptedOnlyBefore()).nextRetrace,
                  at.nextRetrace);

        // Resumed on the launcher's machine, with frames wanted from 27 on: the part's own count
        // and its clock go on together, its trace lines reach the launcher's trace, its own exit
        // code comes through. This run is the survey's up to retrace 40: below it the part
        // leaves no checkpoint of its own, the survey's stand for it.
        runner.SurveyedUpTo(machine::RetraceStart(40));
        s->captureFrames = 1;
        s->captureFrom = 27;
        ResumeToTheEnd(runner, at, *s);
        const std::set<std::int64_t> traced = TracedRetraces(traceFd);
        for (std::int64_t r = at.nextRetrace; r <= 60; ++r)
            EXPECT_EQ(traced.count(r), 1u) << "no retrace line for " << r;
        ASSERT_GT(s->checkpointCount, 0u);
        for (std::uint32_t i = 0; i < s->checkpointCount; ++i) {
            EXPECT_GE(s->checkpoints[i].virtualNanos, machine::RetraceStart(40));
            copies.push_back(s->checkpoints[i].pid);
        }
        // The survey's checkpoint stays, for the next seek.
        EXPECT_EQ(runner.CheckpointAtOrBefore(27, keys.ScriptedOnlyBefore()).nextRetrace,
                  at.nextRetrace);
    }
    // The runner gone, no copy is left, not even as a zombie.
    EXPECT_GE(copies.size(), 6u);
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    for (pid_t pid : copies) EXPECT_NE(kill(pid, 0), 0) << pid;
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(sockets[0]);
    close(surveyFd);
    close(traceFd);
    close(fd);
}

}  // namespace
