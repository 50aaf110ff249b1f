// Frames of a part worked out from its rules in the test, and the container's dumps of the same
// retraces to compare them with: the machine as the rules see it (Screen, DAC, retrace clock in
// virtual time); the library's rules themselves are in picture_rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/picture_rules.h"

namespace showrun {

using testsupport::Bytes;
using testsupport::Palette;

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
