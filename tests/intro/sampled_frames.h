// Frames of a part worked out from its rules in the test, and the container's dumps of the same
// retraces to compare them with: the machine as the rules see it (Screen, DAC, retrace clock in
// virtual time), the fader's rule, the picture loader's rule and the built container's entries.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace showrun {

using Bytes = std::vector<std::uint8_t>;
using Palette = std::array<std::uint8_t, 768>;  // 256 registers of 6-bit R, G, B

// Every entry of ./ZORVEN.EXE in directory order, named as the directory at the file's end
// names it (upper case, blanks trimmed). Empty when the container is missing or damaged.
std::vector<std::pair<std::string, Bytes>> ContainerEntries();

// The bytes of entry `name` (any letter case) of ./ZORVEN.EXE; empty when it is missing.
Bytes ContainerEntry(const std::string& name);

// A picture decoded by the loader's rule: scan lines of `width` pixels, run-length coded, into
// `dest` at column x and row 0 on, `rowWidth` the stride and the clip of the column, at most
// `maxRows` rows. Returns the palette trailer shifted down to 6 bits; `hasPalette` says whether
// its marker byte was 0Ch.
Palette DecodePcx(const Bytes& pcx, int x, int maxRows, int rowWidth, std::span<std::uint8_t> dest,
                  bool* hasPalette = nullptr);

// The fader's rule: preparing captures the DAC as the base and the distance to the target per
// component; step s gives base + s * distance / 64, the division truncating toward zero.
struct Fader {
    Palette base{};
    Palette out{};  // the target until the first step
    std::array<int, 768> distance{};

    void PrepareToTarget(const Palette& dac);
    void PrepareToColour(const Palette& dac, int r, int g, int b);
    // Registers first..last of `out` take step s; the others keep what they hold.
    void Step(int first, int last, int s);
};

// The scenes' retraces to compare: a scene name and the retraces in it, counted from 1; -1 is
// the scene's last retrace.
using SampleTable = std::vector<std::pair<std::string, std::vector<int>>>;

// One retrace worked out by the rules: what stood on the Screen and in the DAC as it began.
struct Shot {
    std::string scene;
    int frame = 0;  // the retrace's count in its scene
    std::int64_t retrace = 0;
    Bytes pixels;
    Palette dac{};
};

// The machine as the rules see it. Waits and delays move the virtual clock (retrace n begins at
// n/70 s); every retrace the clock passes belongs to the scene named last, and the ones the
// sample table names are kept with what the Screen and the DAC hold as they begin.
class RuleMachine {
  public:
    RuleMachine(std::int64_t startNanos, SampleTable samples);

    std::array<std::uint8_t, 64000> screen{};
    Palette dac{};

    void Scene(const std::string& name);
    // Returns at the start of the next retrace; the pacing call of an unpaced frame is the same
    // under the retrace pace.
    void WaitRetrace();
    void Delay(int milliseconds);

    // Closes the last scene. `unmet` gets one line per sample that no retrace answered.
    std::vector<Shot> Finish(std::vector<std::string>& unmet);

  private:
    void AdvanceTo(std::int64_t target);
    bool Wanted(const std::string& scene, int frame) const;
    void CloseScene();

    SampleTable samples_;
    std::int64_t now_;
    std::string scene_;
    int frame_ = 0;
    std::vector<Shot> shots_;
    Shot last_;  // the scene's latest retrace, kept while the scene asks for its last one
    bool haveLast_ = false;
    std::vector<std::string> lastTaken_;  // the scenes whose last retrace was kept
};

// Where the part starts on the show's clock, from a traced headless run of it alone.
std::int64_t PartStartNanos(const std::string& entry);

// Runs `entry` alone headless with frame dumps of the shots' retraces (a few runs over short
// ranges) and compares each dump byte for byte, the 320 x 200 indices and the palette (each
// 6-bit value v dumped as (v << 2) | (v >> 4)). Returns one line per difference; none when all
// match.
std::vector<std::string> CompareWithDumps(const std::string& entry, const std::vector<Shot>& shots);

}  // namespace showrun
