// The intro played through the container, its retraces compared byte for byte with frames worked
// out here from the rules: the pictures' flashes, the logo over the plasma tile and its fades.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/intro/wave_rule.h"
#include "tests/support/entries.h"
#include "tests/support/picture_rules.h"
#include "tests/support/rule_machine.h"

namespace {

using showrun::Palette;
using showrun::RuleMachine;

// The retraces compared, by scene, counted from 1 in the scene (-1: its last). Each picture
// flashes from white in 65 retraces (the first two still white), shows for five seconds and fades
// to black in 65; the logo scenes are 33 frames in, 140 held and 33 out. The held frames 46 and
// 73 are the first after the logo's and the tile's zooms turn round (Zl at 518, Zp at 325).
const showrun::SampleTable kSamples = {
    {"logo01.pcx from white", {1, 2, 3, 33, 65}},
    {"logo01.pcx shown", {1, -1}},
    {"logo01.pcx to black", {1, 2, 40, 65}},
    {"logo03.pcx loading", {1}},
    {"logo in", {1, 2, 17, 33}},
    {"logo holds", {1, 46, 73, 140}},
    {"logo out", {1, 17, 33}},
    {"present.pcx loading", {1}},
    {"present.pcx from white", {1, 65}},
    {"present.pcx shown", {1}},
    {"name.pcx from white", {30}},
    {"name.pcx shown", {-1}},
    {"name.pcx to black", {1, 65}},
};

// The intro's rules, played out on the rules' machine.
class IntroByTheRules {
  public:
    explicit IntroByTheRules(RuleMachine& m) : m_(m) {
        constexpr double P = 3.14159265, H = 1.570796325;  // as written, not the machine's pi
        for (int i = 0; i < 256; ++i) {
            zoomSin_[i] = Round(std::sin(i * P / 128) * 256);
            zoomCos_[i] = Round(std::cos(i * P / 128) * 256);
            zoomRowU_[i] = Round(std::cos(i * P / 128 + H) * 256 * 1.2);
            zoomRowV_[i] = Round(std::sin(i * P / 128 + H) * 256 * 1.2);
        }
    }

    void Play() {
        m_.Scene("start");
        m_.screen.fill(0);  // the mode set
        m_.Delay(2000);
        ShowPicture("logo01.pcx");

        m_.Scene("logo03.pcx loading");
        LoadPicture("logo03.pcx", 256, 256);
        for (int i = 0; i < 16; ++i) SetColour(240 + i, i, 2 * i, 4 * i);  // the tile's blue ramp

        fader_.out = m_.dac;
        m_.dac.fill(63);
        m_.Scene("logo in");
        LogoScene();
        m_.Scene("logo holds");
        for (int frame = 0; frame < 140; ++frame) {
            LogoFrame();
            m_.WaitRetrace();
        }
        fader_.out.fill(63);
        m_.Scene("logo out");
        LogoScene();

        ShowPicture("present.pcx");
        ShowPicture("name.pcx");
    }

  private:
    static std::int16_t Round(double v) { return static_cast<std::int16_t>(std::nearbyint(v)); }

    void SetColour(int i, int r, int g, int b) {
        m_.dac[i * 3] = static_cast<std::uint8_t>(r);
        m_.dac[i * 3 + 1] = static_cast<std::uint8_t>(g);
        m_.dac[i * 3 + 2] = static_cast<std::uint8_t>(b);
    }

    // Into the load buffer; the loader waits for a retrace and sets the picture's palette.
    void LoadPicture(const std::string& name, int rowWidth, int maxRows) {
        const showrun::Bytes pcx = testsupport::ContainerEntry(name);
        ASSERT_FALSE(pcx.empty()) << name;
        testsupport::DecodePcx(pcx, 0, 0, maxRows, rowWidth, logoImage_);
        const Palette palette = testsupport::PcxPalette(pcx);
        m_.WaitRetrace();
        m_.dac = palette;
    }

    // 65 steps towards the fader's target, each after a retrace and followed by 10 ms.
    void FadeWithPauses() {
        fader_.PrepareToTarget(m_.dac);
        for (int step = 0; step <= 64; ++step) {
            fader_.Step(0, 255, step);
            m_.WaitRetrace();
            m_.dac = fader_.out;
            m_.Delay(10);
        }
    }

    void ShowPicture(const std::string& name) {
        m_.Scene(name + " loading");
        LoadPicture(name, 320, 200);
        fader_.out = m_.dac;
        m_.dac.fill(63);
        std::copy(logoImage_.begin(), logoImage_.begin() + 64000, m_.screen.begin());
        m_.Scene(name + " from white");
        FadeWithPauses();
        m_.Scene(name + " shown");
        m_.Delay(5000);
        fader_.out.fill(0);
        m_.Scene(name + " to black");
        FadeWithPauses();
        m_.screen.fill(0);
    }

    // Every sum is taken modulo 65,536; texel colour 0 leaves the pixel as it is.
    void Rotozoom(bool tile, const std::uint8_t* texture, int angle, std::int32_t zoom,
                  std::uint16_t centreU, std::uint16_t centreV) {
        const int a = angle & 0xFF;
        const auto t1 = static_cast<std::uint16_t>(zoomCos_[a] * zoom / 128);
        const auto t2 = static_cast<std::uint16_t>(zoomSin_[a] * zoom / 128);
        const auto t3 = static_cast<std::uint16_t>(zoomRowU_[a] * zoom / 128);
        const auto t4 = static_cast<std::uint16_t>(zoomRowV_[a] * zoom / 128);
        const auto uStart = static_cast<std::uint16_t>(centreU - 100 * t3 - 160 * t1);
        const auto vStart = static_cast<std::uint16_t>(centreV - 100 * t4 - 160 * t2);
        const int mask = tile ? 63 : 255;
        for (int y = 0; y < 200; ++y) {
            const auto du = static_cast<std::uint16_t>(t1 + y);  // the shear: one more a row
            for (int x = 0; x < 320; ++x) {
                const auto u = static_cast<std::uint16_t>(uStart + y * t3 + (x + 1) * du);
                const auto v = static_cast<std::uint16_t>(vStart + y * t4 + (x + 1) * t2);
                const std::uint8_t texel = texture[((v >> 8) & mask) * 256 + ((u >> 8) & mask)];
                if (texel != 0) frameBuffer_[y * 320 + x] = texel;
            }
        }
    }

    void UpdateTile() {
        ++phaseA_;
        phaseB_ = static_cast<std::uint8_t>(phaseB_ - 2);
        std::uint8_t d = phaseA_;
        for (int r = 0; r < 64; ++r) {
            ++d;
            std::uint8_t c1 = waves_.large[(phaseB_ + r) & 0xFF];
            std::uint8_t c2 = waves_.large[d];
            for (int x = 0; x < 64; ++x) {
                // c2 + r reaches past 255: the small wave is read without a wrap there.
                tile_[r * 256 + x] = static_cast<std::uint8_t>(
                    240 + ((waves_.small[(c1 + c2) & 0xFF] + waves_.small[c2 + r]) >> 4));
                c1 = static_cast<std::uint8_t>(c1 + 2);
                c2 = static_cast<std::uint8_t>(c2 + 2);
            }
        }
    }

    void LogoFrame() {
        UpdateTile();
        frameBuffer_.fill(0);
        Rotozoom(true, tile_.data(), angle_, zp_, static_cast<std::uint16_t>(64 - 7500), 25000);
        Rotozoom(false, logoImage_.data(), static_cast<std::uint16_t>(256 - angle_), zl_, 64,
                 20000);
        m_.screen = frameBuffer_;
        angle_ = static_cast<std::uint16_t>(angle_ + 4);
        zl_ = static_cast<std::uint16_t>(zlUp_ ? zl_ + 6 : zl_ - 6);
        zp_ = static_cast<std::int16_t>(zpUp_ ? zp_ + 3 : zp_ - 3);
        if (zp_ < 10) zpUp_ = true;
        if (zp_ > 324) zpUp_ = false;
        if (zl_ < 30) zlUp_ = true;
        if (zl_ > 512) zlUp_ = false;
    }

    // Frames with a fade step of 2 each, after a retrace, until the step passes 64: 33 frames.
    void LogoScene() {
        fader_.PrepareToTarget(m_.dac);
        int step = 0;
        do {
            LogoFrame();
            fader_.Step(0, 255, step);
            m_.WaitRetrace();
            m_.dac = fader_.out;
            step += 2;
        } while (step < 65);
    }

    RuleMachine& m_;
    testsupport::Fader fader_;
    showrun::WaveTables waves_;
    std::array<std::int16_t, 256> zoomSin_{}, zoomCos_{}, zoomRowU_{}, zoomRowV_{};
    std::array<std::uint8_t, 65536> logoImage_{};
    std::array<std::uint8_t, 65536> tile_{};
    std::array<std::uint8_t, 64000> frameBuffer_{};
    std::uint16_t angle_ = 0;
    std::uint16_t zl_ = 50;
    bool zlUp_ = true;
    std::int16_t zp_ = 10;
    bool zpUp_ = true;
    std::uint8_t phaseA_ = 0, phaseB_ = 0;
};

TEST(IntroRun, SampledRetracesShowWhatTheRulesDraw) {
    const std::int64_t start = showrun::PartStartNanos("ANFANG.EXE");
    ASSERT_GE(start, 0) << "no run of ANFANG.EXE";
    RuleMachine m(start, kSamples);
    IntroByTheRules(m).Play();
    std::vector<std::string> unmet;
    const std::vector<showrun::Shot> shots = m.Finish(unmet);
    for (const std::string& u : unmet) ADD_FAILURE() << u;
    for (const std::string& p : showrun::CompareWithDumps("ANFANG.EXE", shots)) ADD_FAILURE() << p;
}

}  // namespace
