// The emulated PC's hardware operations, each with the effect the show relies on.
#include "machine/machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "machine/host_side.h"

namespace {

using namespace machine;

class Machine : public ::testing::Test {
  protected:
    void SetUp() override { CreateLocal(Pace::Retrace, 1000); }
};

TEST_F(Machine, DacWritesAdvanceTheIndexAndKeepSixBits) {
    OutDacWriteIndex(254);
    const std::uint8_t data[] = {10, 20, 30, 0xFF, 64, 63, 1, 2, 3};  // 254, 255, then 0
    OutDacDataBlock(data, sizeof data);
    SharedState& s = State();
    EXPECT_EQ(s.pc.dac.reg[254][0], 10);
    EXPECT_EQ(s.pc.dac.reg[254][2], 30);
    EXPECT_EQ(s.pc.dac.reg[255][0], 63);  // 0xFF keeps its low 6 bits
    EXPECT_EQ(s.pc.dac.reg[255][1], 0);   // 64 wraps to 0
    EXPECT_EQ(s.pc.dac.reg[0][0], 1);     // the index wrapped from 255 to 0
    OutDacReadIndex(255);
    std::uint8_t back[6];
    InDacDataBlock(back, 6);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 6),
              (std::vector<std::uint8_t>{63, 0, 63, 1, 2, 3}));
}

TEST_F(Machine, ModeSetsClearMemoryAndLoadTheirRegisters) {
    std::memset(VideoMemory(), 7, kVideoMemorySize);
    SetVideoMode(kModeGraphics);
    SharedState& s = State();
    EXPECT_EQ(VideoMode(), kModeGraphics);
    EXPECT_EQ(std::count(s.pc.video, s.pc.video + kVideoMemorySize, 0),
              static_cast<long>(kVideoMemorySize));
    EXPECT_EQ(s.pc.crtcMaxScanLine & 0x1F, 1);  // each pixel row shown twice: 400 scan lines
    // The default colours: 15 is white, the grey ramp ends in white, 248 on are black.
    EXPECT_EQ(std::vector<int>(s.pc.dac.reg[15], s.pc.dac.reg[15] + 3),
              (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(s.pc.dac.reg[31][0], 63);
    EXPECT_EQ(s.pc.dac.reg[16][0], 0);
    EXPECT_EQ(s.pc.dac.reg[6][1], 21);  // brown
    SetVideoMode(kModeText);
    EXPECT_EQ(s.pc.crtcMaxScanLine & 0x1F, 15);
    EXPECT_EQ(s.pc.text.cells[0], 0x0720);
}

TEST_F(Machine, MaximumScanLineRegister) {
    SetVideoMode(kModeGraphics);
    OutCrtcIndex(9);
    std::uint8_t kept = InCrtcData() & 0xE0;
    OutCrtcData(kept | 3);  // keep bits 5-7, set 3
    EXPECT_EQ(InCrtcData(), 0x43);
    OutCrtcData(20);  // a whole value clears bits 5-7
    EXPECT_EQ(InCrtcData(), 20);
    OutCrtcIndex(10);  // other registers are not emulated and leave 9 alone
    OutCrtcData(0xFF);
    OutCrtcIndex(9);
    EXPECT_EQ(InCrtcData(), 20);
}

TEST_F(Machine, RetraceStatusFollowsTheClock) {
    SharedState& s = State();
    struct Case {
        std::int64_t at;
        bool inRetrace;
    };
    // Retrace 1 starts at 14,285,715 ns (1/70 s rounded up) and lasts 2 of 449 lines.
    for (const Case& c : {Case{RetraceStart(1) - 2000, false}, Case{RetraceStart(1) - 1000, true},
                          Case{RetraceStart(1) + kRetracePulseNanos - 1001, true},
                          Case{RetraceStart(1) + kRetracePulseNanos, false}}) {
        s.pc.virtualNanos = c.at;
        // Each read of the status port costs one microsecond of virtual time.
        EXPECT_EQ((InInputStatus1() & 0x08) != 0, c.inRetrace) << c.at;
    }
    EXPECT_EQ(RetraceStart(1), 14'285'715);
    EXPECT_EQ(RetraceIndexAt(RetraceStart(70)), 70);
    EXPECT_EQ(RetraceStart(70), 1'000'000'000);
}

TEST_F(Machine, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
    SharedState& s = State();
    struct Case {
        std::int64_t from, returnsAt;
    };
    for (const Case& c : {Case{0, RetraceStart(1)},  // at the very start of retrace 0
                          Case{RetraceStart(1) + 10, RetraceStart(2)},  // during retrace 1
                          Case{RetraceStart(1) - 1, RetraceStart(1)},
                          Case{RetraceStart(5) + 300000, RetraceStart(6)}}) {
        s.pc.virtualNanos = c.from;
        WaitRetrace();
        EXPECT_EQ(Now(), c.returnsAt) << c.from;
    }
}

TEST_F(Machine, PacingAndDelaysInVirtualTime) {
    PaceFrame();
    EXPECT_EQ(Now(), RetraceStart(1));
    Delay(20);
    EXPECT_EQ(Now(), RetraceStart(1) + 20'000'000);
    CreateLocal(Pace::Fast);
    PaceFrame();  // the fast pace does not wait
    EXPECT_EQ(Now(), 0);
}

// The time of day from the clock, which starts at midnight: truncated to hundredths, wrapping
// after 24 hours.
TEST_F(Machine, TimeOfDayCountsFromMidnightAtTheShowsStart) {
    struct Case {
        std::int64_t millis;  // the virtual time
        int hours, minutes, seconds, hundredths;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {59'999, 0, 0, 59, 99},             // 59.999 s: the last hundredth is not complete
        {3'723'450, 1, 2, 3, 45},           // 3,723.45 s = 1 h 2 min 3.45 s
        {86'399'990, 23, 59, 59, 99},       // the last hundredth of the day
        {86'400'000 + 61'500, 0, 1, 1, 50}  // the next day
    };
    std::int64_t at = 0;
    for (const Case& c : cases) {
        Delay(static_cast<unsigned>(c.millis - at));
        at = c.millis;
        ASSERT_EQ(Now(), at * 1'000'000);
        const DosTime t = GetTime();
        EXPECT_EQ(t.hours, c.hours) << c.millis << " ms";
        EXPECT_EQ(t.minutes, c.minutes) << c.millis << " ms";
        EXPECT_EQ(t.seconds, c.seconds) << c.millis << " ms";
        EXPECT_EQ(t.hundredths, c.hundredths) << c.millis << " ms";
    }
}

TEST_F(Machine, KeyBufferHoldsFifteenKeys) {
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(InKeyboardStatus() & 1, 0);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(PushKey(static_cast<std::uint16_t>(0x1E61 + i)));
    EXPECT_FALSE(PushKey(0x3920));  // full
    EXPECT_EQ(InKeyboardStatus() & 1, 1);
    EXPECT_EQ(ReadKey(), 0x1E61);
    EXPECT_EQ(ReadKey(), 0x1E62);
    FlushKeys();
    EXPECT_FALSE(KeyAvailable());
}

TEST_F(Machine, ScriptedKeysArriveWhenTheClockPassesThem) {
    SharedState& s = State();
    s.script[0] = {RetraceStart(3), 0x011B};
    s.scriptCount = 1;
    WaitRetrace();
    WaitRetrace();
    EXPECT_FALSE(KeyAvailable());
    WaitRetrace();
    EXPECT_TRUE(KeyAvailable());
    EXPECT_EQ(ReadKey(), 0x011B);
}

// A host that moves its first wanted retrace on while it holds one (a seek forward, a waypoint
// of a stretch computed unseen) is handed none before it, even within one long wait; the keys
// due at the retraces passed over have come by the next one handed over.
TEST_F(Machine, AWaitHandsOverNoRetraceBeforeTheOneTheHostMovedTo) {
    SharedState& s = State();
    s.captureFrames = 1;
    s.captureFrom = 0;
    s.script[0] = {RetraceStart(5), 0x011B};
    s.scriptCount = 1;
    std::vector<std::int64_t> handed;
    bool keyAtTen = false;
    SetLocalFrameSink([&](std::int64_t n) {
        handed.push_back(n);
        if (n == 2) s.captureFrom = 10;
        if (n == 10) keyAtTen = KeyAvailable();
    });
    Delay(290);  // retraces 0 to 20 (290 ms is 20.3 retraces)
    SetLocalFrameSink(nullptr);
    const std::vector<std::int64_t> expected = {0,  1,  2,  10, 11, 12, 13,
                                                14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(handed, expected);
    EXPECT_TRUE(keyAtTen);
    EXPECT_EQ(Now(), 290'000'000);
}

// The launcher's machine as a part leaves it: what the launcher set, a key script of three keys
// (at 0, 2 and 5 retraces), and a part that ran to 3 retraces, took one key and left one.
SharedState& LauncherMachineAfterAPart() {
    const int fd = memfd_create("machine-test", MFD_CLOEXEC);
    SharedState* s = CreateSharedState(fd, Pace::Fast, 5000);
    close(fd);
    s->traceFd = -1;
    EXPECT_FALSE(Tracing());  // the launcher's first look at its trace, before any part
    const KeyEntry keys[] = {{0, 0x1E61}, {RetraceStart(2), 0x3062}, {RetraceStart(5), 0x011B}};
    std::copy(std::begin(keys), std::end(keys), s->script);
    s->scriptCount = 3;
    RecordKeyScript(*s, keys);
    WaitRetrace();
    WaitRetrace();
    WaitRetrace();
    ReadKey();
    TextWrite("part\r\n");
    OutDacWriteIndex(4);
    OutDacData(1);
    return *s;
}

TEST(LauncherMachine, WhatAWellBehavedPartLeavesIsKept) {
    SharedState& s = LauncherMachineAfterAPart();
    ASSERT_EQ(s.scriptNext, 2u);
    ASSERT_EQ(s.pc.nextRetrace, 4);
    std::vector<unsigned char> before(sizeof s);
    std::memcpy(before.data(), &s, sizeof s);
    ReclaimMachine();
    EXPECT_EQ(std::memcmp(before.data(), &s, sizeof s), 0);
}

TEST(LauncherMachine, WhatADamagingPartLeavesIsPutBackInRange) {
    SharedState& s = LauncherMachineAfterAPart();
    const std::int64_t clock = s.pc.virtualNanos;
    struct Damage {
        const char* what;
        void (*apply)(SharedState&);
        void (*check)(const SharedState&, std::int64_t clock);
    };
    const Damage cases[] = {
        {"key lock held and positions out of the ring",
         [](SharedState& d) {
             d.keyLock = 1;
             d.pc.keyHead = 200;
             d.pc.keyTail = 37;
         },
         [](const SharedState& d, std::int64_t) {
             EXPECT_EQ(d.keyLock, 0u);
             EXPECT_EQ(d.pc.keyHead, 200 % kKeyBufferSlots);
             EXPECT_EQ(d.pc.keyTail, 37 % kKeyBufferSlots);
         }},
        {"cursor and DAC components off their ranges",
         [](SharedState& d) {
             d.pc.text.cursorRow = 25;
             d.pc.text.cursorColumn = 255;
             d.pc.dac.writeComponent = 3;
             d.pc.dac.readComponent = 250;
         },
         [](const SharedState& d, std::int64_t) {
             EXPECT_EQ(d.pc.text.cursorRow, kTextRows - 1);
             EXPECT_EQ(d.pc.text.cursorColumn, kTextColumns - 1);
             EXPECT_EQ(d.pc.dac.writeComponent, 0);
             EXPECT_EQ(d.pc.dac.readComponent, 0);
         }},
        {"the launcher's settings overwritten",
         [](SharedState& d) {
             d.pace = Pace::Retrace;
             d.heapBudget = 1;
             d.heapUsed = 9999;
             d.traceFd = 2;
             d.quitRequested = 1;
             d.magic = 0;
         },
         [](const SharedState& d, std::int64_t) {
             EXPECT_EQ(d.pace, Pace::Fast);
             EXPECT_EQ(d.heapBudget, 5000u);
             EXPECT_EQ(d.heapUsed, 5000u);
             EXPECT_EQ(d.traceFd, -1);
             EXPECT_FALSE(Tracing());
             EXPECT_EQ(d.quitRequested, 0u);
             EXPECT_EQ(d.magic, kStateMagic);
         }},
        {"the script overwritten, its counts past the end",
         [](SharedState& d) {
             d.script[1].atNanos = INT64_MAX;
             d.scriptCount = 100000;
             d.scriptNext = 300;
         },
         [](const SharedState& d, std::int64_t) {
             // The launcher's three keys; of them due by the clock (3 retraces): the first two.
             EXPECT_EQ(d.scriptCount, 3u);
             EXPECT_EQ(d.script[1].atNanos, RetraceStart(2));
             EXPECT_EQ(d.scriptNext, 2u);
         }},
        {"the clock set back, the next retrace far ahead",
         [](SharedState& d) {
             d.pc.virtualNanos = -5;
             d.pc.nextRetrace = INT64_MAX;
         },
         [](const SharedState& d, std::int64_t clock) {
             EXPECT_EQ(d.pc.virtualNanos, clock);  // where the last reclaim left it
             EXPECT_EQ(d.pc.nextRetrace, RetraceIndexAt(clock) + 1);
         }},
        {"the clock beyond its reach", [](SharedState& d) { d.pc.virtualNanos = INT64_MAX; },
         [](const SharedState& d, std::int64_t) {
             EXPECT_EQ(d.pc.virtualNanos, kMaxVirtualNanos);
             EXPECT_EQ(d.pc.nextRetrace, RetraceIndexAt(kMaxVirtualNanos));
             EXPECT_EQ(d.scriptNext, 2u);  // the part's count stands: due by then is every key
         }},
    };
    ReclaimMachine();  // the clock's floor: where this part ended
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply(s);
        ReclaimMachine();
        c.check(s, clock);
    }
}

TEST_F(Machine, AHeldKeyLockIsTakenOverAfterABoundedWait) {
    // A part that ended holding the lock: the buffer is still used, and the lock let go after.
    State().keyLock = 1;
    EXPECT_TRUE(PushKey(0x1E61));
    EXPECT_EQ(State().keyLock, 0u);
    State().keyLock = 1;
    EXPECT_EQ(FlushKeys(), 1);
}

TEST_F(Machine, HeapBudget) {
    EXPECT_EQ(HeapLargestFree(), 1000u);
    EXPECT_TRUE(HeapReserve(600));
    EXPECT_FALSE(HeapReserve(401));
    EXPECT_TRUE(HeapReserve(400));
    EXPECT_EQ(HeapLargestFree(), 0u);
    HeapRelease(1000);
    EXPECT_EQ(HeapLargestFree(), 1000u);
}

TEST_F(Machine, TeletypeWritesScrollsAndClears) {
    TextWrite("AB\r\nC");
    TextScreen& t = State().pc.text;
    EXPECT_EQ(t.cells[0], 0x0741);
    EXPECT_EQ(t.cells[80], 0x0743);
    EXPECT_EQ(TextCursorRow(), 1);
    EXPECT_EQ(TextCursorColumn(), 1);
    TextSetCursor(24, 79);
    TextWrite("Z");  // the last cell: the screen scrolls up one line
    EXPECT_EQ(t.cells[23 * 80 + 79], 0x075A);
    EXPECT_EQ(t.cells[0], 0x0743);
    EXPECT_EQ(TextCursorRow(), 24);
    EXPECT_EQ(TextCursorColumn(), 0);
    TextSetCursor(0, 0);
    TextClearToEndOfLine();
    EXPECT_EQ(t.cells[0], 0x0720);
}

TEST_F(Machine, FilesOpenWithoutRegardToLetterCase) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zorven-files-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "ZORVEN.EXE") << "0123456789";
    fs::path old = fs::current_path();
    fs::current_path(dir);
    for (const char* name : {"ZORVEN.EXE", "ZORVEN.exe", "Zorven.EXE", "zorven.exe"}) {
        int h = FileOpen(name);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(FileSize(h), 10);
        EXPECT_TRUE(FileSeek(h, 8));
        char buf[4];
        EXPECT_EQ(FileRead(h, buf, 4), 2);  // a short read tells how much there was
        EXPECT_EQ(FilePosition(h), 10);
        EXPECT_EQ(fcntl(h, F_GETFL) & O_NONBLOCK, 0);  // reads of a file it opened block
        FileClose(h);
    }
    EXPECT_EQ(FileOpen("ZORVEN.EX"), -1);
    // A folder or a FIFO is refused at once (a FIFO's open would wait for a writer), and the
    // name it has here is told.
    fs::create_directory(dir / "Folder");
    ASSERT_EQ(mkfifo((dir / "Data.Fifo").c_str(), 0644), 0);
    for (auto [asked, there] :
         {std::pair{".", "."}, {"FOLDER", "Folder"}, {"data.fifo", "Data.Fifo"}}) {
        std::string notRegular;
        EXPECT_EQ(FileOpen(asked, &notRegular), -1) << asked;
        EXPECT_EQ(notRegular, there) << asked;
    }
    std::string notRegular;
    EXPECT_EQ(FileOpen("ZORVEN.EX", &notRegular), -1);
    EXPECT_EQ(notRegular, "") << "a missing name is not a refused one";

    // A copy of the process shares the open file but not where it reads: a copy that reads on
    // leaves this process's position, and what it reads next, as they were.
    const int h = FileOpen("ZORVEN.EXE");
    ASSERT_TRUE(FileSeek(h, 3));
    const pid_t copy = fork();
    if (copy == 0) {
        char buf[5];
        _exit(FileRead(h, buf, 5) == 5 && std::memcmp(buf, "34567", 5) == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    EXPECT_EQ(status, 0) << "the copy read from the position it was made at";
    EXPECT_EQ(FilePosition(h), 3);
    char buf[2];
    EXPECT_EQ(FileRead(h, buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "34");
    FileClose(h);
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace
