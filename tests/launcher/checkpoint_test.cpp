// Checkpoints of a running part: the part runner keeps stopped copies of the part's process and
// resumes one of them, the part's own memory and the machine as they were then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "launcher/part_process.h"
#include "machine/host_side.h"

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
        const show::PartRunner::Checkpoint at = runner.CheckpointAtOrBefore(27);
        ASSERT_GE(at.index, 0);
        EXPECT_GE(at.nextRetrace, 20);
        EXPECT_LE(at.nextRetrace, 27);
        EXPECT_LT(runner.CheckpointAtOrBefore(9).nextRetrace, 10);
        for (std::uint32_t i = 0; i < s->checkpointCount; ++i)
            copies.push_back(s->checkpoints[i].pid);

        // Resumed, with frames wanted from 27 on: the part's own count and its clock go on
        // together from where the checkpoint was, to its 60th wait and its own exit code.
        s->captureFrom = 27;
        Host second(*s);
        ASSERT_EQ(runner.Resume(at), "");
        const show::PartEnd end = runner.Wait(second);
        EXPECT_EQ(end.kind, show::PartEnd::Exited);
        EXPECT_EQ(end.code, 7);
        ASSERT_FALSE(second.seen.empty());
        EXPECT_EQ(second.seen.begin()->first, 27);
        EXPECT_EQ(second.seen.rbegin()->first, 60);  // the 60th wait hands over retrace 60
        for (const auto& [retrace, wrote] : second.seen) {
            EXPECT_EQ(wrote.first, wrote.second) << "at retrace " << retrace;
            EXPECT_EQ(wrote.second, retrace - 1) << "at retrace " << retrace;
        }

        // Checkpoints after a retrace are ended; the ones before stay.
        runner.DropCheckpointsAfter(15);
        EXPECT_LE(runner.CheckpointAtOrBefore(60).nextRetrace, 15);
        EXPECT_GE(runner.CheckpointAtOrBefore(60).index, 0);
    }
    // The runner gone, no copy is left, not even as a zombie.
    EXPECT_FALSE(copies.empty());
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    for (pid_t pid : copies) EXPECT_NE(kill(pid, 0), 0) << pid;
    close(fd);
}

}  // namespace
