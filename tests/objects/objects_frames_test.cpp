// Both 3D object parts played through the container, their retraces compared byte for byte with
// frames worked out here from the rules: each scene's rotation, shading, filler and buffer, the
// fades from white, the fades to black and the trails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine3d/trig.h"
#include "tests/engine3d/reference_engine.h"
#include "tests/objects/p3d_entry.h"
#include "tests/support/entries.h"
#include "tests/support/picture_rules.h"
#include "tests/support/rule_machine.h"

namespace {

using engine3d::GouraudVariant;
using engine3d::ObjectFrameParams;
using engine3d::RotationMode;
using showrun::RuleMachine;

// The rendering of each scene.
constexpr ObjectFrameParams kSolid{RotationMode::Standard, 8, 255, GouraudVariant::Plain};
constexpr ObjectFrameParams kSheared{RotationMode::Sheared, 8, 255, GouraudVariant::Plain};
constexpr ObjectFrameParams kShearedClipped{RotationMode::Sheared, 8, 255, GouraudVariant::Clip};
constexpr ObjectFrameParams kGlowing{RotationMode::Standard, 1, 32, GouraudVariant::Add};
constexpr ObjectFrameParams kTrails{RotationMode::Standard, 8, 16, GouraudVariant::Add};

// The retraces compared, by scene, counted from 1 in the scene (-1: its last). A fade-in's
// first retrace still shows white; the fades to black take 201 retraces. The sheared torus
// leaves the screen at the top and bottom in some frames of its last scene, so that scene is
// sampled every ten frames.
const showrun::SampleTable kDonutSamples = {
    {"torus fades in", {1, 2, 17, 33}},
    {"torus turns", {1, 25, 50}},
    {"torus fades to black", {1, 2, 101, 201}},
    {"sheared torus fades in", {1, 2, 33}},
    {"sheared torus turns", {1, 10, 20, 30, 40, 50, 60}},
    {"sheared torus fades to black", {1, 100, 201}},
};
// The glowing object's palette settles in its first 33 frames and stays for 37; the trails
// build up over 65 frames while the palette goes to black.
const showrun::SampleTable kSmartySamples = {
    {"object glows", {1, 2, 33, 34, 70}},
    {"solid object fades in", {1, 2, 33}},
    {"solid object turns", {1, 50, 100}},
    {"object trails fade out", {1, 2, 3, 30, 65}},
};

// The engine's tables by their rule: sin and cos of whole degrees times 128, rounded.
void BuildSinTablesByTheRule() {
    for (int i = 0; i < 360; ++i) {
        engine3d::SinTab[i] =
            static_cast<std::int16_t>(std::nearbyint(std::sin(i * std::numbers::pi / 180) * 128));
        engine3d::CosTab[i] =
            static_cast<std::int16_t>(std::nearbyint(std::cos(i * std::numbers::pi / 180) * 128));
    }
}

// The start-up, frames and palette work both parts share, on the rules' machine.
class ObjectPartByTheRules {
  public:
    ObjectPartByTheRules(RuleMachine& m, const std::string& objectName) : m_(m) {
        m_.Scene("start");
        object_ = fixture::P3dFromBytes(testsupport::ContainerEntry(objectName), false);
        EXPECT_NE(object_, nullptr) << objectName;
        if (object_ == nullptr) object_ = std::make_unique<engine3d::P3dObject>();
        reference_ = std::make_unique<reference::Object>(*object_);
        m_.screen.fill(0);  // the mode set
        BuildSinTablesByTheRule();
        // The ramp from black to light orange, its top sixteen entries brighter still.
        for (int i = 0; i < 256; ++i) SetColour(i, i / 4, i / 6, 0);
        for (int j = 0; j < 16; ++j) SetColour(240 + j, 58 + j / 3, 40 + j / 2, 2 * j);
        FlashToWhite();
    }

    // The palette on the DAC becomes the target of a fade from white.
    void FlashToWhite() {
        fader_.out = m_.dac;
        WhiteToHeldTarget();
    }

    // All white, and a fade prepared towards what the fader holds as its target.
    void WhiteToHeldTarget() {
        m_.dac.fill(63);
        fader_.PrepareToTarget(m_.dac);
    }

    void FadeToBlackNextFrames() {
        fader_.out.fill(0);
        fader_.PrepareToTarget(m_.dac);
    }

    // One frame: the buffer cleared (or dimmed by 20), the object drawn, the frame shown, the
    // angle 4 degrees on; then the palette step after a retrace, or the pacing call.
    void Frame(const ObjectFrameParams& params, int fadeStep, bool decay = false) {
        for (std::uint8_t& b : frameBuffer_) b = decay ? (b < 20 ? 0 : b - 20) : 0;
        reference_->Render(angle_, params, frameBuffer_.data());
        m_.screen = frameBuffer_;
        angle_ = (angle_ + 4) % 360;
        if (fadeStep >= 0) fader_.Step(0, 255, fadeStep);
        m_.WaitRetrace();
        if (fadeStep >= 0) m_.dac = fader_.out;
    }

    // From white to the ramp in steps of 2: 33 frames.
    void FadeInFrames(const ObjectFrameParams& params) {
        for (int step = 0; step <= 64; step += 2) Frame(params, step);
    }

    // The library's fade to black: 201 retraces, step s of 200 down to 0 gives each component
    // round(p * s / 200), halves to even.
    void FadeOut() {
        const showrun::Palette p = m_.dac;
        for (int s = 200; s >= 0; --s) {
            m_.WaitRetrace();
            for (int i = 0; i < 768; ++i) {
                m_.dac[i] = static_cast<std::uint8_t>(std::nearbyint(p[i] * s / 200.0));
            }
        }
    }

    RuleMachine& m_;

  private:
    void SetColour(int i, int r, int g, int b) {
        m_.dac[i * 3] = static_cast<std::uint8_t>(r);
        m_.dac[i * 3 + 1] = static_cast<std::uint8_t>(g);
        m_.dac[i * 3 + 2] = static_cast<std::uint8_t>(b);
    }

    std::unique_ptr<engine3d::P3dObject> object_;
    std::unique_ptr<reference::Object> reference_;
    testsupport::Fader fader_;
    std::array<std::uint8_t, 64000> frameBuffer_{};
    std::uint16_t angle_ = 0;
};

void PlayDonut(RuleMachine& m) {
    ObjectPartByTheRules part(m, "donut.p3d");
    m.Scene("torus fades in");
    part.FadeInFrames(kSolid);
    m.Scene("torus turns");
    for (int i = 0; i < 50; ++i) part.Frame(kSolid, -1);
    m.Scene("torus fades to black");
    part.FadeOut();
    // White again, and in to the ramp the first fade reached, which the fader still holds.
    part.WhiteToHeldTarget();
    m.Scene("sheared torus fades in");
    part.FadeInFrames(kSheared);
    m.Scene("sheared torus turns");
    for (int i = 0; i < 60; ++i) part.Frame(kShearedClipped, -1);
    m.Scene("sheared torus fades to black");
    part.FadeOut();
}

void PlaySmarty(RuleMachine& m) {
    ObjectPartByTheRules part(m, "smarty.p3d");
    m.Scene("object glows");
    // Steps 0, 2, ... 138: those past 64 change nothing and the frames are only paced.
    for (int step = 0; step != 140; step += 2) part.Frame(kGlowing, step < 65 ? step : -1);
    part.FlashToWhite();
    m.Scene("solid object fades in");
    part.FadeInFrames(kSolid);
    m.Scene("solid object turns");
    for (int i = 0; i < 100; ++i) part.Frame(kSolid, -1);
    part.FadeToBlackNextFrames();
    m.Scene("object trails fade out");
    for (int step = 0; step <= 64; ++step) part.Frame(kTrails, step, true);
}

void ExpectPartFollowsTheRules(const std::string& entry, const showrun::SampleTable& samples,
                               void (*play)(RuleMachine&)) {
    const std::int64_t start = showrun::PartStartNanos(entry);
    ASSERT_GE(start, 0) << "no run of " << entry;
    RuleMachine m(start, samples);
    play(m);
    std::vector<std::string> unmet;
    const std::vector<showrun::Shot> shots = m.Finish(unmet);
    for (const std::string& u : unmet) ADD_FAILURE() << u;
    for (const std::string& p : showrun::CompareWithDumps(entry, shots)) ADD_FAILURE() << p;
}

TEST(ObjectPartsRun, TorusRetracesShowWhatTheRulesDraw) {
    ExpectPartFollowsTheRules("3DENG5.EXE", kDonutSamples, PlayDonut);
}

TEST(ObjectPartsRun, SmartyRetracesShowWhatTheRulesDraw) {
    ExpectPartFollowsTheRules("SMARTY3D.EXE", kSmartySamples, PlaySmarty);
}

}  // namespace
