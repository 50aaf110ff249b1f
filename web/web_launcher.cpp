// The page's launcher, entry 0 of the web container: the show core over parts that run as
// WebAssembly instances, each retrace handed to the page's scripts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/container.h"
#include "container/show_layout.h"
#include "host/display.h"
#include "host/scaler.h"
#include "machine/bios_keys.h"
#include "machine/host_side.h"
#include "machine/machine.h"
#include "show/show.h"
#include "web/frame_digest.h"
#include "web/web_part_runner.h"

extern "C" {
// Retrace `retrace` is handed over, the machine `state` as it stands when it begins.
__attribute__((import_module("zorven_host"), import_name("frame"))) void HostFrame(
    std::int32_t retrace, const machine::SharedState* state);
// Whether someone watches who can press keys: the closing line then waits for a key for ever.
__attribute__((import_module("zorven_host"), import_name("watched"))) std::int32_t HostWatched();
// Step `step` (the closing line after the last) begins at retrace `first`, its entry name (or
// "closing") at `name`.
__attribute__((import_module("zorven_host"), import_name("step"))) void HostStep(
    std::int32_t step, const char* name, std::uint32_t nameSize, std::int32_t first);
// The show reached its end at `length` retraces.
__attribute__((import_module("zorven_host"), import_name("ended"))) void HostEnded(
    std::int32_t length);

// The digest of the machine `state` as a frame (web/frame_digest.h), low word then high word at
// `out`.
__attribute__((export_name("zorven_frame_digest"))) void ZorvenFrameDigest(
    const machine::SharedState* state, std::uint32_t* out) {
    const std::uint64_t digest = web::FrameDigest(*state);
    out[0] = static_cast<std::uint32_t>(digest);
    out[1] = static_cast<std::uint32_t>(digest >> 32);
}
}

namespace {

show::Show* playing = nullptr;
web::WebPartRunner* runnerNow = nullptr;
// The survey's launcher: its parts leave a checkpoint this often (0: the page's own show).
std::int64_t leaveCheckpointsEvery = 0;
// What the page may hold for checkpoints, in MiB (0: the runner's own budget).
std::int32_t checkpointBudgetMiB = 0;

// What the page's survey (the same show run once more in a worker of its own) has told and the
// show's table has not taken yet. Plain arrays: the page may call before the program's own
// constructors have run.
constexpr int kMaxSurveyed = 64;
std::int64_t surveyedFirst[kMaxSurveyed];
bool surveyedNew[kMaxSurveyed];
std::int64_t surveyedLength = -1;

class PageSurvey : public show::Survey {
  public:
    void Update(show::StepTable& table) override {
        for (int k = 0; k < kMaxSurveyed; ++k) {
            if (!surveyedNew[k]) continue;
            surveyedNew[k] = false;
            if (k <= table.Steps()) table.Surveyed(k, surveyedFirst[k]);
        }
        if (surveyedLength >= 0) table.SurveyedLength(surveyedLength);
    }
};

// Where the show starts and the parts it plays instead of the playlist, as the page's address
// asks; set before the program starts.
constexpr std::size_t kNameBytes = 16;
constexpr int kMaxOnly = 32;
std::int64_t startRetrace = -1;
char startEntry[kNameBytes + 1];
char onlyEntries[kMaxOnly][kNameBytes + 1];
int onlyCount = 0;

// The bar's model as text for the page: "length position paused", then "first end name" for
// each part along it.
std::string barText;

// The picture presented last, to tell a changed one from the same.
host::DisplaySnapshot shown;
host::DisplaySnapshot next;
bool anyShown = false;
// The picture kept to be drawn (zorven_take_picture).
host::DisplaySnapshot taken;
bool anyTaken = false;
std::vector<std::uint32_t> argb(host::kDisplayPixels);
std::vector<std::uint8_t> rgba(host::kDisplayPixels * 4);

}  // namespace

extern "C" {

// The display's picture of the machine `state` (640 x 400, host/display.h) as RGBA bytes for a
// canvas, or null when it is the picture rendered last: only a change is presented.
__attribute__((export_name("zorven_render"))) const std::uint8_t* ZorvenRender(
    const machine::SharedState* state) {
    host::TakeSnapshot(*state, &next);
    if (anyShown && host::SamePicture(next, shown)) return nullptr;
    shown = next;
    anyShown = true;
    host::Render(shown, std::span<std::uint32_t, host::kDisplayPixels>(argb));
    for (std::size_t i = 0; i < host::kDisplayPixels; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(argb[i]);
        rgba[4 * i + 3] = 0xFF;
    }
    return rgba.data();
}

// The frame of the machine `state` as a screenshot keeps it (the frame dumps' layout): in mode 13h
// the 320 x 200 colour indices and the DAC scaled to 8 bits as palette, in text mode the 640 x
// 400 picture as RGB and the screen's 25 lines. At the pointer returned: the mode (0x13, 3 or
// another), the display (1: on), register 9, the running program's name (its length, then its
// bytes), then the DAC's 768 bytes, then the picture (64,000
// indices or 768,000 RGB bytes), then the lines, each ended by '\n' but the last; `size` the
// whole.
__attribute__((export_name("zorven_screenshot"))) const std::uint8_t* ZorvenScreenshot(
    const machine::SharedState* state, std::uint32_t* size) {
    static std::vector<std::uint8_t> shot;
    host::TakeSnapshot(*state, &next);
    shot.assign({next.videoMode, static_cast<std::uint8_t>(next.displayEnabled ? 1 : 0),
                 next.crtcMaxScanLine});
    const std::size_t nameSize = strnlen(state->runningName, sizeof state->runningName);
    shot.push_back(static_cast<std::uint8_t>(nameSize));
    shot.insert(shot.end(), state->runningName, state->runningName + nameSize);
    for (const auto& colour : next.dac)
        for (std::uint8_t v : colour) shot.push_back(host::DacTo8(v));
    if (next.videoMode == machine::kModeText) {
        host::Render(next, std::span<std::uint32_t, host::kDisplayPixels>(argb));
        for (std::uint32_t pixel : argb) {
            shot.push_back(static_cast<std::uint8_t>(pixel >> 16));
            shot.push_back(static_cast<std::uint8_t>(pixel >> 8));
            shot.push_back(static_cast<std::uint8_t>(pixel));
        }
        for (int row = 0; row < machine::kTextRows; ++row) {
            std::string line;
            for (int column = 0; column < machine::kTextColumns; ++column) {
                const auto ch = static_cast<unsigned char>(
                    next.textCells[row * machine::kTextColumns + column] & 0xFF);
                line += ch < 0x20 ? ' ' : static_cast<char>(ch);
            }
            line.erase(line.find_last_not_of(' ') + 1);
            shot.insert(shot.end(), line.begin(), line.end());
            if (row + 1 < machine::kTextRows) shot.push_back('\n');
        }
    } else {
        shot.insert(shot.end(), next.video,
                    next.video + machine::kScreenWidth * machine::kScreenHeight);
    }
    *size = static_cast<std::uint32_t>(shot.size());
    return shot.data();
}

// Keeps the picture of the machine `state` for zorven_render_scaled to draw later: playing, the
// page takes the picture of each retrace as it is shown and draws the latest once a display frame,
// however many retraces went by.
__attribute__((export_name("zorven_take_picture"))) void ZorvenTakePicture(
    const machine::SharedState* state) {
    host::TakeSnapshot(*state, &taken);
    anyTaken = true;
}

// The display's picture of the machine `state` (null: the picture taken last) drawn by scaler
// `scaler` (the order of host::kScalers) into `width` x `height` device pixels, as RGBA bytes for
// a canvas; null when the picture, the scaler and the size are those drawn last (only a change
// is presented) or when there is no picture.
__attribute__((export_name("zorven_render_scaled"))) const std::uint8_t* ZorvenRenderScaled(
    const machine::SharedState* state, std::int32_t scaler, std::int32_t width,
    std::int32_t height) {
    static std::vector<std::uint32_t> scaled;
    static std::int32_t drawnScaler = -1, drawnWidth = 0, drawnHeight = 0;
    constexpr auto kCount = static_cast<std::int32_t>(std::size(host::kScalers));
    if (scaler < 0 || scaler >= kCount || width < 1 || height < 1 || width > 8192 || height > 8192)
        return nullptr;
    if (state != nullptr) ZorvenTakePicture(state);
    if (!anyTaken) return nullptr;
    if (anyShown && host::SamePicture(taken, shown) && scaler == drawnScaler &&
        width == drawnWidth && height == drawnHeight)
        return nullptr;
    shown = taken;
    anyShown = true;
    drawnScaler = scaler, drawnWidth = width, drawnHeight = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    scaled.resize(pixels);
    // Drawn in the canvas's own byte order: no pass over the picture after it.
    host::ScaleDisplay(shown, host::kScalers[scaler].mode, scaled.data(), width, height, width,
                       host::PixelOrder::Rgba);
    return reinterpret_cast<const std::uint8_t*>(scaled.data());
}

// The BIOS code of the key named `name` (machine/bios_keys.h) with the modifiers held, or 0
// when the BIOS gives none.
__attribute__((export_name("zorven_key"))) std::uint32_t ZorvenKey(
    const char* name, std::uint32_t size, std::int32_t shift, std::int32_t ctrl, std::int32_t alt) {
    const machine::BiosKey* key = machine::FindBiosKey(std::string_view(name, size));
    if (key == nullptr) return 0;
    return alt ? key->alt : ctrl ? key->ctrl : shift ? key->shift : key->normal;
}

// The show starts at retrace `retrace`, or, with a name, at that entry's first retrace.
__attribute__((export_name("zorven_set_start"))) void ZorvenSetStart(std::int32_t retrace,
                                                                     const char* name,
                                                                     std::uint32_t size) {
    startRetrace = retrace;
    const std::size_t n = std::min<std::size_t>(size, kNameBytes);
    std::memcpy(startEntry, name, n);
    startEntry[n] = 0;
}

// The show plays this entry (one more of a list given in order) instead of the playlist.
__attribute__((export_name("zorven_add_only"))) void ZorvenAddOnly(const char* name,
                                                                   std::uint32_t size) {
    if (onlyCount == kMaxOnly) return;
    const std::size_t n = std::min<std::size_t>(size, kNameBytes);
    std::memcpy(onlyEntries[onlyCount], name, n);
    onlyEntries[onlyCount][n] = 0;
    ++onlyCount;
}

// The survey found step `step` (the closing line after the last) beginning at retrace `first`.
__attribute__((export_name("zorven_surveyed"))) void ZorvenSurveyed(std::int32_t step,
                                                                    std::int32_t first) {
    if (step < 0 || step >= kMaxSurveyed) return;
    surveyedFirst[step] = first;
    surveyedNew[step] = true;
}

// The survey found the show's length in retraces.
__attribute__((export_name("zorven_surveyed_length"))) void ZorvenSurveyedLength(
    std::int32_t length) {
    surveyedLength = length;
}

// Moves the timeline (a show::SeekKey); 1 when it goes somewhere.
__attribute__((export_name("zorven_seek"))) std::int32_t ZorvenSeek(std::int32_t key) {
    if (playing == nullptr || key < 0 || key > static_cast<int>(show::SeekKey::MinuteForward))
        return 0;
    return playing->Seek(static_cast<show::SeekKey>(key)) ? 1 : 0;
}

// Moves the timeline to retrace `retrace` (a place on the bar); 1 when it goes somewhere.
__attribute__((export_name("zorven_seek_to"))) std::int32_t ZorvenSeekTo(std::int32_t retrace) {
    return playing != nullptr && playing->SeekTo(retrace) ? 1 : 0;
}

// Whether the page holding retrace `retrace` should let go of it (a seek or the end asked).
__attribute__((export_name("zorven_let_go"))) std::int32_t ZorvenLetGo(std::int32_t retrace) {
    return playing != nullptr && playing->LetGo(retrace) ? 1 : 0;
}

// Ends the show at once (another container is to play).
__attribute__((export_name("zorven_quit"))) void ZorvenQuit() {
    if (playing != nullptr) playing->Quit();
}

// The bar's model (see barText) at `size`; null before the show plays.
__attribute__((export_name("zorven_bar"))) const char* ZorvenBar(std::int32_t paused,
                                                                 std::uint32_t* size) {
    if (playing == nullptr) return nullptr;
    const show::BarModel bar = playing->Bar(paused != 0);
    barText = std::to_string(bar.length) + " " + std::to_string(bar.position) + " " +
              (bar.paused ? "1" : "0") + "\n";
    for (const show::BarSegment& part : bar.parts)
        barText +=
            std::to_string(part.first) + " " + std::to_string(part.end) + " " + part.name + "\n";
    *size = static_cast<std::uint32_t>(barText.size());
    return barText.data();
}

// The survey's parts leave a checkpoint every `retraces` retraces for the page; set before the
// program starts.
__attribute__((export_name("zorven_leave_checkpoints"))) void ZorvenLeaveCheckpoints(
    std::int32_t retraces) {
    leaveCheckpointsEvery = retraces;
}

// The page holds at most `mebibytes` MiB for checkpoints; set before the program starts.
__attribute__((export_name("zorven_checkpoint_budget"))) void ZorvenCheckpointBudget(
    std::int32_t mebibytes) {
    checkpointBudgetMiB = mebibytes;
}

// A checkpoint the survey made, now held by the page under note->id; 0 when the show cannot
// take it yet (it has not begun).
__attribute__((export_name("zorven_surveyed_checkpoint"))) std::int32_t ZorvenSurveyedCheckpoint(
    const web::CheckpointNote* note) {
    if (runnerNow == nullptr) return 0;
    runnerNow->AddSurveyed(*note);
    return 1;
}

// What the page holds for checkpoints: the bytes at out[0] and out[1] (low, high), how many at
// out[2].
__attribute__((export_name("zorven_checkpoints_held"))) void ZorvenCheckpointsHeld(
    std::uint32_t* out) {
    const std::uint64_t bytes = runnerNow != nullptr ? runnerNow->HeldBytes() : 0;
    out[0] = static_cast<std::uint32_t>(bytes);
    out[1] = static_cast<std::uint32_t>(bytes >> 32);
    out[2] = runnerNow != nullptr ? static_cast<std::uint32_t>(runnerNow->Held()) : 0;
}

// A key typed into the show (a BIOS code).
__attribute__((export_name("zorven_type"))) void ZorvenType(std::uint32_t code) {
    if (playing != nullptr && code != 0) playing->Type(static_cast<std::uint16_t>(code));
}
}

namespace {

// Every retrace to the page, from the first on. Unwatched (a test's run), no one presses the
// closing line's key, so it answers itself as in a headless run.
class PageSink : public show::FrameSink {
  public:
    explicit PageSink(bool watched) : watched_(watched) {}
    std::int64_t FramesFrom() const override { return 0; }
    bool Watched() const override { return watched_; }
    void StepStarted(const show::StepStart& start) override {
        HostStep(start.step, start.name.data(), static_cast<std::uint32_t>(start.name.size()),
                 static_cast<std::int32_t>(start.first));
    }
    void Frame(std::int64_t retrace, const machine::SharedState& state) override {
        HostFrame(static_cast<std::int32_t>(retrace), &state);
    }
    void Ended(std::int64_t length) override { HostEnded(static_cast<std::int32_t>(length)); }

  private:
    bool watched_;
};

// The container the page put in as the current directory's ZORVEN.EXE.
std::optional<container::Container> OpenContainer(std::string* why) {
    const std::string name(container::kContainerName);
    const int file = machine::FileOpen(name);
    if (file < 0) {
        *why = "no " + name;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(machine::FileSize(file)));
    const bool read = machine::FileRead(file, bytes.data(), bytes.size()) ==
                      static_cast<std::int64_t>(bytes.size());
    machine::FileClose(file);
    if (!read) {
        *why = "cannot read " + name;
        return std::nullopt;
    }
    return container::Container::FromBytes(std::move(bytes), why);
}

alignas(machine::SharedState) unsigned char machineMemory[sizeof(machine::SharedState)];

}  // namespace

int main() {
    machine::SharedState* s =
        machine::CreateLauncherState(machineMemory, machine::Pace::Retrace, 8u << 20);
    std::string why;
    auto c = OpenContainer(&why);
    if (!c) {
        std::fprintf(stderr, "Error loading Datafile!\nZORVEN: %s\n", why.c_str());
        return 255;
    }
    show::SetRunningName(*s, container::kLauncherEntry);
    web::WebPartRunner runner(*s);
    runner.LeaveCheckpoints(leaveCheckpointsEvery);
    if (checkpointBudgetMiB > 0)
        runner.SetBudget(static_cast<std::uint64_t>(checkpointBudgetMiB) << 20);
    runnerNow = &runner;
    show::Settings settings;
    for (int i = 0; i < onlyCount; ++i) settings.only.emplace_back(onlyEntries[i]);
    if (startEntry[0] != 0)
        settings.start = show::ShowPoint{0, startEntry};
    else if (startRetrace >= 0)
        settings.start = show::ShowPoint{startRetrace, {}};
    show::Show show(*c, settings, *s, runner);
    show.SetSurvey(std::make_unique<PageSurvey>());
    PageSink sink(HostWatched() != 0);
    playing = &show;
    const show::ShowOutcome outcome = show.Play(sink);
    playing = nullptr;
    runnerNow = nullptr;
    if (outcome.kind == show::ShowOutcome::PastTheEnd) {
        // The page says it with the start its address gave; the length is the show's.
        HostEnded(static_cast<std::int32_t>(outcome.length));
        return 2;
    }
    return outcome.kind == show::ShowOutcome::Ended ? 0 : 1;
}
