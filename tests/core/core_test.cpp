// The show core against hand-worked cases: where each seek goes, which table entry holds, how the
// key script is made, and whole plays of a small show whose parts run in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "container/container.h"
#include "machine/machine.h"
#include "show/show.h"

namespace {

// --- The seek rules ----------------------------------------------------------------------------

// Two parts and the closing line: A at 0, B at 351, the closing at 1051, 1261 retraces in all.
show::StepTable ThreeSteps(bool lengthKnown, bool closingKnown = true) {
    show::StepTable t(2);
    t.Met(0, 0);
    t.Met(1, 351);
    if (closingKnown) t.Met(2, 1051);
    if (lengthKnown) t.SurveyedLength(1261);
    return t;
}

TEST(SeekRules, EachKeyFromARetraceOfAStep) {
    using K = show::SeekKey;
    using T = show::SeekTarget;
    struct Case {
        K key;
        std::int64_t from;
        int step;
        bool lengthKnown, closingKnown;
        T want;
    };
    const Case cases[] = {
        {K::Back, 1000, 1, true, true, {T::Retrace, 650}},
        {K::Back, 100, 0, true, true, {T::Retrace, 0}},  // not before the show
        {K::Forward, 700, 1, true, true, {T::Retrace, 1050}},
        {K::Forward, 1200, 2, true, true, {T::Retrace, 1260}},   // not past its last retrace
        {K::Forward, 1200, 2, false, true, {T::Retrace, 1550}},  // length not known yet
        {K::ToBeginning, 900, 1, true, true, {T::Retrace, 0}},
        {K::PartBack, 500, 1, true, true, {T::Retrace, 351}},  // 149 retraces in: this one
        {K::PartBack, 400, 1, true, true, {T::Retrace, 0}},    // within its first second
        {K::PartBack, 420, 1, true, true, {T::Retrace, 0}},    // 69 in
        {K::PartBack, 421, 1, true, true, {T::Retrace, 351}},  // 70 in
        {K::PartBack, 30, 0, true, true, {T::Retrace, 0}},
        {K::PartForward, 100, 0, true, true, {T::Retrace, 351}},
        {K::PartForward, 400, 1, true, false, {T::NextStep, 0}},  // not known yet
        {K::PartForward, 1100, 2, true, true, {T::None, 0}},      // the closing line is last
        {K::RetraceBack, 500, 1, true, true, {T::Retrace, 499}},
        {K::RetraceBack, 351, 1, true, true, {T::Retrace, 350}},  // into the step before
        {K::RetraceBack, 0, 0, true, true, {T::Retrace, 0}},
        {K::MinuteBack, 1000, 1, true, true, {T::Retrace, 0}},
        {K::MinuteBack, 5000, 2, false, true, {T::Retrace, 800}},
        {K::MinuteForward, 100, 0, true, true, {T::Retrace, 1260}},
        {K::MinuteForward, 100, 0, false, true, {T::Retrace, 4300}},
    };
    for (const Case& c : cases) {
        const show::StepTable table = ThreeSteps(c.lengthKnown, c.closingKnown);
        EXPECT_EQ(show::ResolveSeek(c.key, c.from, c.step, table), c.want)
            << "key " << static_cast<int>(c.key) << " from " << c.from << " in step " << c.step;
    }
}

// The bar's parts run from each known start to the next; a known length stays the length while
// the closing line waits past it, an unknown one reaches as far as the show has come.
TEST(BarModel, PartsAlongTheShowAndAFixedTotal) {
    using S = show::BarSegment;
    const std::vector<std::string> names = {"A.EXE", "B.EXE"};
    const struct {
        bool lengthKnown;
        std::int64_t position, reached;
        std::int64_t length;
        std::vector<S> parts;
    } cases[] = {
        {true, 500, 500, 1261, {{"A.EXE", 0, 351}, {"B.EXE", 351, 1051}, {"closing", 1051, 1261}}},
        {true,
         1500,
         1500,
         1261,
         {{"A.EXE", 0, 351}, {"B.EXE", 351, 1051}, {"closing", 1051, 1261}}},
        {false, 1100, -1, 1101, {{"A.EXE", 0, 351}, {"B.EXE", 351, 1051}, {"closing", 1051, 1101}}},
        // Sought back from 1200: the bar still reaches there.
        {false,
         100,
         1200,
         1201,
         {{"A.EXE", 0, 351}, {"B.EXE", 351, 1051}, {"closing", 1051, 1201}}},
    };
    for (const auto& c : cases) {
        const show::BarModel bar =
            show::MakeBar(ThreeSteps(c.lengthKnown, true), names, c.position, false, c.reached);
        EXPECT_EQ(bar.length, c.length) << c.position;
        EXPECT_EQ(bar.parts, c.parts) << c.position;
        EXPECT_EQ(bar.position, c.position);
    }
}

TEST(StepTable, ThisRunHoldsOverTheSurveyUntilItForgets) {
    show::StepTable t(2);
    EXPECT_EQ(t.First(1), -1);
    t.Surveyed(1, 351);
    t.Surveyed(2, 1051);
    EXPECT_EQ(t.First(1), 351);
    t.Met(1, 351);
    t.Met(2, 602);  // a typed key ended step 1 early
    EXPECT_EQ(t.First(2), 602);
    t.ForgetMetAfter(1);
    EXPECT_EQ(t.First(1), 351);
    EXPECT_EQ(t.First(2), 1051);
    EXPECT_EQ(t.First(3), -1);
    EXPECT_EQ(t.First(-1), -1);
}

TEST(KeyLog, ScriptInTimeOrderTypedAfterScriptedOfTheirMoment) {
    const std::int64_t at5 = machine::RetraceStart(5);
    show::KeyLog log({{100, 0x2D78}, {at5, 0x1579}});  // x at 100 ns, y as retrace 5 begins
    log.Typed(5, 0x1E61);                              // a, typed as retrace 5 was handed over
    log.Typed(3, 0x3062);                              // b
    machine::SharedState s{};
    log.LoadScript(s, machine::RetraceStart(3));
    ASSERT_EQ(s.scriptCount, 4u);
    const std::uint16_t order[] = {0x2D78, 0x3062, 0x1579, 0x1E61};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.script[i].code, order[i]) << i;
    EXPECT_EQ(s.scriptNext, 2u);  // x and b are due by retrace 3
    EXPECT_TRUE(log.ForgetFrom(4));
    EXPECT_FALSE(log.ForgetFrom(4));
    EXPECT_EQ(log.TypedKeys(), (std::vector<show::TypedKey>{{3, 0x3062}}));
}

// --- Whole plays -------------------------------------------------------------------------------

// A part of the small show: its image says how many retraces it waits and whether a key ends it.
// Each frame shows the part's letter and how many retraces it has waited.
class FakeRunner : public show::PartRunner {
  public:
    std::string Refuse(std::span<const std::uint8_t> image) const override {
        return image.size() >= 6 && std::memcmp(image.data(), "PART ", 5) == 0 ? "" : "not a part";
    }
    std::string Start(std::span<const std::uint8_t> image, const std::string&) override {
        const std::string text(image.begin(), image.end());
        letter_ = text[5];
        retraces_ = std::stoi(text.substr(7));
        endsOnKey_ = text.find("key") != std::string::npos;
        return {};
    }
    show::PartEnd Wait(show::PartHost& host) override {
        std::uint8_t* video = machine::VideoMemory();
        for (int i = 0; i < retraces_; ++i) {
            if (host.Interrupted()) return {show::PartEnd::Interrupted, 0, {}};
            video[0] = static_cast<std::uint8_t>(letter_);
            std::memcpy(video + 1, &i, sizeof i);
            machine::WaitRetrace();
            if (endsOnKey_ && machine::KeyAvailable()) {
                machine::ReadKey();
                break;
            }
        }
        return {show::PartEnd::Exited, 0, {}};
    }
    show::PartEnd End() override { return {show::PartEnd::Signalled, 9, "Killed"}; }

  private:
    char letter_ = '?';
    int retraces_ = 0;
    bool endsOnKey_ = false;
};

struct Seen {
    std::int64_t retrace;
    char letter;
    int count;
    bool operator==(const Seen&) const = default;
};

// Keeps what it is handed and lets a test act on the show as a frame comes. A watcher (who can
// seek) ends the closing line's wait with Enter where the hold would have ended it unwatched: the
// key typed as frame first + 208 is handed over goes in with the next, and the show is then
// first + 210 retraces long, as without a watcher.
class FakeSink : public show::FrameSink {
  public:
    std::function<void(std::int64_t retrace)> onFrame;
    std::vector<Seen> frames;
    std::vector<show::StepStart> steps;
    std::int64_t ended = -1;
    show::Show* watcher = nullptr;  // set: the sink watches that show

    std::int64_t FramesFrom() const override { return 0; }
    bool Watched() const override { return watcher != nullptr; }
    void StepStarted(const show::StepStart& step) override { steps.push_back(step); }
    void Frame(std::int64_t retrace, const machine::SharedState& s) override {
        int count = 0;
        std::memcpy(&count, s.pc.video + 1, sizeof count);
        frames.push_back({retrace, static_cast<char>(s.pc.video[0]), count});
        if (onFrame) onFrame(retrace);
        const show::StepStart& step = steps.back();
        if (watcher && step.step == step.steps &&
            retrace == step.first + show::kClosingHoldRetraces - 2)
            watcher->Type(0x1C0D);
    }
    void Ended(std::int64_t length) override { ended = length; }
};

// Part A waits 350 retraces, part B 700 unless a key ends it. A's first wait passes retraces 0
// and 1, each later wait one more: A shows retraces 0..350, B begins at 351, the closing line at
// 1051 and holds 210 retraces: 1261 in all.
container::Container SmallShow() {
    auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    std::string why;
    auto file = container::Assemble({{"KELPRUN.EXE", bytes("launcher")},
                                     {"A.EXE", bytes("PART A 350")},
                                     {"B.EXE", bytes("PART B 700 key")},
                                     {"C.EXE", bytes("PART C 3")},
                                     {"ZORVEN_Q.RUN", {1, 2, 0}}},
                                    &why);
    EXPECT_TRUE(file) << why;
    auto c = container::Container::FromBytes(std::move(*file), &why);
    EXPECT_TRUE(c) << why;
    return std::move(*c);
}

struct Play {
    show::ShowOutcome outcome;
    FakeSink sink;
};

void PlayShow(const show::Settings& settings, Play& play) {
    machine::CreateLocal();
    const container::Container c = SmallShow();
    FakeRunner runner;
    show::Show show(c, settings, machine::State(), runner);
    play.outcome = show.Play(play.sink);
}

// The frame a run without seeks has at `retrace` (see SmallShow).
Seen Straight(std::int64_t retrace) {
    if (retrace <= 350)
        return {retrace, 'A', static_cast<int>(std::max<std::int64_t>(retrace - 1, 0))};
    if (retrace <= 1050) return {retrace, 'B', static_cast<int>(retrace - 351)};
    return {retrace, 'B',
            699};  // the closing line over B's last picture (text mode stays as B left it)
}

TEST(ShowPlay, StepsFramesAndLengthOfAStraightRun) {
    Play play;
    PlayShow({}, play);
    EXPECT_EQ(play.outcome.kind, show::ShowOutcome::Ended);
    EXPECT_EQ(play.outcome.length, 1261);
    EXPECT_EQ(play.sink.ended, 1261);
    ASSERT_EQ(play.sink.steps.size(), 3u);
    EXPECT_EQ(play.sink.steps[0].first, 0);
    EXPECT_EQ(play.sink.steps[1].first, 351);
    EXPECT_EQ(play.sink.steps[2].first, 1051);
    EXPECT_EQ(play.sink.steps[2].name, "closing");
    ASSERT_EQ(play.sink.frames.size(), 1261u);
    for (std::int64_t r = 0; r <= 1050; ++r)
        ASSERT_EQ(play.sink.frames[static_cast<std::size_t>(r)], Straight(r));
}

TEST(ShowPlay, StartAndDurationHandOverOnlyTheirStretch) {
    struct Case {
        show::Settings settings;
        std::int64_t first, end;
    };
    const Case cases[] = {
        {{{}, {}, show::ShowPoint{500, {}}, 100}, 500, 600},
        {{{}, {}, show::ShowPoint{0, "b.exe"}, 70}, 351, 421},  // a part's name in any case
    };
    for (const Case& c : cases) {
        Play play;
        PlayShow(c.settings, play);
        EXPECT_EQ(play.outcome.kind, show::ShowOutcome::Ended);
        EXPECT_EQ(play.outcome.length, c.end);
        ASSERT_EQ(play.sink.frames.size(), static_cast<std::size_t>(c.end - c.first));
        EXPECT_EQ(play.sink.frames.front(), Straight(c.first));
        EXPECT_EQ(play.sink.frames.back(), Straight(c.end - 1));
    }
}

// The frames handed over after the first `at` frames.
std::vector<Seen> After(const std::vector<Seen>& frames, std::size_t at) {
    return {frames.begin() + at, frames.end()};
}

TEST(ShowPlay, SeeksLandOnTheFrameOfAStraightRun) {
    struct Case {
        const char* what;
        std::int64_t at;  // the frame on which the keys are pressed
        std::vector<show::SeekKey> keys;
        std::int64_t next;  // the frame handed over next
    };
    using K = show::SeekKey;
    const Case cases[] = {
        {"5 s back", 800, {K::Back}, 450},
        {"twice 5 s back before the first is shown", 800, {K::Back, K::Back}, 100},
        {"back and on again before either is shown", 800, {K::Back, K::Forward}, 800},
        {"5 s forward", 100, {K::Forward}, 450},
        {"twice forward", 100, {K::Forward, K::Forward}, 800},
        {"part back within the part's first second", 400, {K::PartBack}, 0},
        {"part forward to a step met later", 100, {K::PartForward}, 351},
        {"to the beginning from the closing line", 1100, {K::ToBeginning}, 0},
    };
    for (const Case& c : cases) {
        Play play;
        bool done = false;
        std::size_t pressedAt = 0;
        // The keys go in as the frame `at` is handed over the first time.
        machine::CreateLocal();
        const container::Container cont = SmallShow();
        FakeRunner runner;
        show::Show show(cont, {}, machine::State(), runner);
        play.sink.watcher = &show;
        play.sink.onFrame = [&](std::int64_t retrace) {
            if (done || retrace != c.at) return;
            done = true;
            pressedAt = play.sink.frames.size();
            for (K key : c.keys) EXPECT_TRUE(show.Seek(key)) << c.what;
        };
        play.outcome = show.Play(play.sink);
        ASSERT_TRUE(done) << c.what;
        const std::vector<Seen> rest = After(play.sink.frames, pressedAt);
        ASSERT_FALSE(rest.empty()) << c.what;
        EXPECT_EQ(rest.front(), Straight(c.next)) << c.what;
        // From there on every retrace once, each as a straight run has it, to the end.
        for (std::size_t i = 0; i < rest.size(); ++i)
            ASSERT_EQ(rest[i].retrace, c.next + static_cast<std::int64_t>(i)) << c.what;
        for (const Seen& f : rest) {
            if (f.retrace <= 1050) {
                ASSERT_EQ(f, Straight(f.retrace)) << c.what;
            }
        }
        EXPECT_EQ(play.outcome.length, 1261) << c.what;
    }
}

TEST(ShowPlay, ASeekBackKeepsTheKeysBeforeItsTargetAndForgetsThoseAfter) {
    // A key typed as frame 600 is shown goes in as 601 is handed over: B ends there and the
    // closing line begins at 602. Ten frames into it (612) the keys below are pressed.
    using K = show::SeekKey;
    struct Case {
        const char* what;
        std::vector<K> keys;
        bool kept;
    };
    const Case cases[] = {
        {"5 s back and on again: to 612, after the key", {K::Back, K::Forward}, true},
        {"5 s back: to 262, before the key", {K::Back}, false},
    };
    for (const Case& c : cases) {
        machine::CreateLocal();
        const container::Container cont = SmallShow();
        FakeRunner runner;
        show::Show show(cont, {}, machine::State(), runner);
        FakeSink sink;
        sink.watcher = &show;
        int typed = 0, pressed = 0;
        bool laidOutWhole = false;
        sink.onFrame = [&](std::int64_t retrace) {
            if (retrace == 600 && typed++ == 0) show.Type(0x1E61);
            if (retrace == 612 && pressed++ == 0) {
                for (K key : c.keys) EXPECT_TRUE(show.Seek(key)) << c.what;
            }
            // Back at 700 after the seek, before B's end: where does the bar put the closing line?
            if (retrace == 700 && pressed > 0) {
                const show::BarModel bar = show.Bar(false);
                laidOutWhole =
                    bar.parts.size() == 2 && bar.parts[1] == show::BarSegment{"B.EXE", 351, 701};
            }
        };
        const show::ShowOutcome outcome = show.Play(sink);
        ASSERT_GE(sink.steps.size(), 3u) << c.what;
        EXPECT_EQ(sink.steps[2].first, 602) << c.what;
        if (c.kept) {
            // The key comes again from the machine's key script where it was typed; Enter ends
            // the closing line.
            EXPECT_EQ(show.Keys().TypedKeys(),
                      (std::vector<show::TypedKey>{{601, 0x1E61}, {811, 0x1C0D}}))
                << c.what;
            EXPECT_EQ(sink.steps.back().first, 602) << c.what;
            EXPECT_EQ(outcome.length, 602 + 210) << c.what;
        } else {
            EXPECT_EQ(show.Keys().TypedKeys(), (std::vector<show::TypedKey>{{1260, 0x1C0D}}))
                << c.what;
            EXPECT_EQ(sink.steps.back().first, 1051) << c.what;
            EXPECT_EQ(outcome.length, 1261) << c.what;
            // With no survey the closing line is not known again until B's end: the bar shows
            // B running on, not the early closing line met with the key.
            EXPECT_TRUE(laidOutWhole) << c.what;
        }
    }
}

// A long show keeps at most kMaxKeptMachines machines, and none without a watcher; a seek back
// still lands on the frame of a straight run, computed from an earlier kept step.
TEST(ShowPlay, MachinesKeptWithinTheirBudget) {
    show::Settings many;
    many.only.assign(600, "C.EXE");  // 600 steps of three retraces each
    std::vector<Seen> straight;
    {
        machine::CreateLocal();
        const container::Container cont = SmallShow();
        FakeRunner runner;
        show::Show show(cont, many, machine::State(), runner);
        FakeSink sink;
        show.Play(sink);
        EXPECT_EQ(show.KeptMachines(), 0u);
        straight = sink.frames;
    }
    machine::CreateLocal();
    const container::Container cont = SmallShow();
    FakeRunner runner;
    show::Show show(cont, many, machine::State(), runner);
    FakeSink sink;
    sink.watcher = &show;
    std::size_t pressedAt = 0;
    sink.onFrame = [&](std::int64_t retrace) {
        // Ten frames into the closing line (which begins at 600 x 3 + 1), 5 s back: into step 486.
        if (pressedAt == 0 && retrace == 1811) {
            pressedAt = sink.frames.size();
            EXPECT_TRUE(show.Seek(show::SeekKey::Back));
        }
    };
    show.Play(sink);
    EXPECT_LE(show.KeptMachines(), show::kMaxKeptMachines);
    EXPECT_GT(show.KeptMachines(), 0u);
    ASSERT_GT(pressedAt, 0u);
    ASSERT_LT(pressedAt, sink.frames.size());
    EXPECT_EQ(sink.frames[pressedAt].retrace, 1461);
    for (std::size_t i = pressedAt; i < sink.frames.size(); ++i) {
        const Seen& f = sink.frames[i];
        ASSERT_LT(static_cast<std::size_t>(f.retrace), straight.size());
        ASSERT_EQ(f, straight[static_cast<std::size_t>(f.retrace)]) << "frame " << i;
    }
}

}  // namespace
