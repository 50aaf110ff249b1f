// The tunnel part played through the container, its retraces compared byte for byte with frames
// worked out here from the rules: the flight and its speeds, the fade into white, the textured
// face building up, dissolving over the plasma, building up in plasma and changing colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/engine3d/reference_engine.h"
#include "tests/intro/wave_rule.h"
#include "tests/objects/p3d_entry.h"
#include "tests/support/entries.h"
#include "tests/support/picture_rules.h"
#include "tests/support/rule_machine.h"

namespace {

using showrun::RuleMachine;

// The retraces compared, by scene, counted from 1 in the scene (-1: its last). The first two
// tunnel frames are alike and the speeds change after every 30th; the face turns 4 degrees a
// frame, and at 144 to 152 degrees one vertex lies on row -1 (frames 37 to 39 of the first
// build-up and of the dissolve, 46 to 48 of the plasma build-up, where all faces are drawn).
const showrun::SampleTable kSamples = {
    {"tunnel", {1, 2, 3, 32, 33, 150, 252}},
    {"into white", {1, 2, 5, 9}},
    {"face builds up over the picture", {1, 2, 37, 81, 82, 180}},
    {"picture fades out", {1, 2, 3, 50, -1}},
    {"face dissolves", {1, 2, 38, 65, 66, 81}},
    {"plasma face builds up", {1, 2, 41, 42, 47, 90}},
    {"face changes colour", {1, 2, 33, 65}},
};

std::int16_t W16(int v) {
    return static_cast<std::int16_t>(v);
}

struct TexCorner {
    int x, y, u, v;
};

// One affine textured triangle, 16.16 along the edges and the spans; rows outside 0..199 are not
// drawn. Corners on one row keep their order a, b, c: the order matters only where two of them
// project onto the same pixel with different texels, which the face does at some angles.
void TexTriangle(TexCorner p0, TexCorner p1, TexCorner p2, const std::uint8_t* texture,
                 int colourOffset, std::uint8_t* frame) {
    std::array<TexCorner, 3> byRow{p0, p1, p2};
    std::stable_sort(byRow.begin(), byRow.end(),
                     [](const TexCorner& l, const TexCorner& r) { return l.y < r.y; });
    const auto [top, mid, bot] = byRow;
    const int h1 = mid.y - top.y, h2 = bot.y - mid.y;
    if (h1 + h2 == 0) return;
    struct Edge {
        std::int32_t x, u, v, dx, du, dv;
        void Start(const TexCorner& from, const TexCorner& to, int h) {
            x = from.x * 65536, u = from.u * 65536, v = from.v * 65536;
            dx = (to.x - from.x) * 65536 / h, du = (to.u - from.u) * 65536 / h;
            dv = (to.v - from.v) * 65536 / h;
        }
        void Next() { x += dx, u += du, v += dv; }
    };
    Edge a{}, b{};
    a.Start(top, bot, h1 + h2);
    int y = top.y;
    const auto rows = [&](int count) {
        for (int r = 0; r < count; ++r, ++y) {
            std::int32_t w = b.x - a.x;
            const Edge& from = w > 0 ? a : b;
            const Edge& to = w > 0 ? b : a;
            if (w <= 0) w = -w;
            const std::int32_t n = (w >> 16) + 1;
            const std::int32_t du = (to.u - from.u) / n, dv = (to.v - from.v) / n;
            std::int32_t u = from.u, v = from.v;
            for (std::int32_t k = 0, column = from.x >> 16; k < n; ++k, ++column) {
                const int texel = texture[((v >> 16) * 256 + (u >> 16)) & 0xFFFF];
                if (y >= 0 && y <= 199 && column >= 0 && column <= 319) {
                    frame[y * 320 + column] = static_cast<std::uint8_t>(texel + colourOffset);
                }
                u += du, v += dv;
            }
            a.Next();
            b.Next();
        }
    };
    if (h1 > 0) {
        b.Start(top, mid, h1);
        rows(h1);
    }
    if (h2 > 0) {
        b.Start(mid, bot, h2);
        rows(h2);
    }
}

// The tunnel part's rules, played out on the rules' machine.
class TunnelByTheRules {
  public:
    explicit TunnelByTheRules(RuleMachine& m) : m_(m) {
        for (int i = 0; i < 360; ++i) {
            sinTab_[i] = W16(std::nearbyint(std::sin(i * std::numbers::pi / 180) * 128));
            cosTab_[i] = W16(std::nearbyint(std::cos(i * std::numbers::pi / 180) * 128));
        }
    }

    void Play() {
        m_.Scene("loading");
        m_.screen.fill(0);  // the mode set
        Load("xcoord.pcx", 320, 200, angleMap_);
        Load("ycoord.pcx", 320, 200, depthMap_);
        Load("bruk2.pcx", 256, 256, tunnelTexture_);
        m_.dac[0] = m_.dac[1] = m_.dac[2] = 0;
        fader_.PrepareToColour(m_.dac, 63, 63, 63);

        m_.Scene("tunnel");
        int uSpeed = 0, vSpeed = 10;
        TunnelFrame();
        m_.WaitRetrace();
        for (int i = 0; i <= 250; ++i) {
            TunnelFrame();
            uOffset_ = static_cast<std::uint8_t>(uOffset_ + uSpeed);
            vOffset_ = static_cast<std::uint8_t>(vOffset_ - vSpeed);
            if (i % 30 == 0) ++uSpeed, --vSpeed;
            m_.WaitRetrace();
        }
        m_.Scene("into white");
        for (int i = 0; i <= 8; ++i) {
            SetWholePalette(8 * i);
            TunnelFrame();
            uOffset_ = static_cast<std::uint8_t>(uOffset_ + uSpeed);
            vOffset_ = static_cast<std::uint8_t>(vOffset_ - vSpeed);
            m_.WaitRetrace();
        }

        // The texture picture, shown while the palette goes back from white with no retrace in
        // between; then moved to the upper half of the palette.
        m_.screen.fill(0);
        testsupport::DecodePcx(testsupport::ContainerEntry("bruk2.pcx"), 32, 0, 200, 320,
                               m_.screen);
        for (int s = 64; s >= 0; --s) SetWholePalette(s);
        std::copy(fader_.base.begin(), fader_.base.begin() + 384, fader_.base.begin() + 384);
        m_.dac = fader_.base;
        for (std::uint8_t& p : m_.screen) p = static_cast<std::uint8_t>(p + 128);
        background_ = m_.screen;

        const showrun::Bytes entry = testsupport::ContainerEntry("chrmface.p3d");
        object_ = fixture::P3dFromBytes(entry, true);
        ASSERT_NE(object_, nullptr) << "chrmface.p3d";
        const int faces = object_->faceCount;
        for (int f = 1; f <= faces; ++f) order_.push_back(object_->faces[f]);
        keys_.assign(faces, 0);
        rotatedZ_.assign(object_->vertexCount, 0);
        screenPoints_.assign(object_->vertexCount, {0, 0});
        texture_ = tunnelTexture_.data();
        faceCut_ = faces;

        m_.Scene("face builds up over the picture");
        BuildUp(10, 100, false);

        m_.Scene("picture fades out");
        std::fill(fader_.out.begin() + 384, fader_.out.end(), 0);
        fader_.PrepareToTarget(m_.dac);
        for (int s = 0; s <= 65; ++s) {
            fader_.Step(128, 255, s);
            m_.dac = fader_.out;
            m_.Delay(20);
        }

        PlasmaFrame();
        std::copy(m_.dac.begin(), m_.dac.begin() + 384, fader_.out.begin());
        for (int i = 128; i < 256; ++i)
            SetRamp(fader_.out, i, (i - 128) >> 2, (i - 128) / 3, (i - 128) >> 1);
        fader_.PrepareToTarget(m_.dac);

        m_.Scene("face dissolves");
        int step = 0;
        for (bool done = false; !done;) {
            PlasmaFrame();
            ObjectFrame(true, true);
            faceCut_ += 10;
            if (faceCut_ >= faces) faceCut_ = faces, done = true;
            if (step < 65) {
                fader_.Step(128, 255, step++);
                m_.dac = fader_.out;
            }
            m_.WaitRetrace();
        }

        texture_ = plasma_.data();
        faceCut_ = faces;
        m_.Scene("plasma face builds up");
        BuildUp(20, 50, true);

        for (int i = 0; i < 128; ++i) SetRamp(fader_.out, i, i >> 2, i / 3, i >> 1);
        std::copy(fader_.out.begin(), fader_.out.begin() + 384, m_.dac.begin());
        for (int i = 0; i < 128; ++i) SetRamp(fader_.out, i, i >> 1, i >> 2, i / 3);
        fader_.PrepareToTarget(m_.dac);
        colourOffset_ = -128;
        m_.Scene("face changes colour");
        for (int s = 0; s <= 64; ++s) {
            PlasmaFrame();
            ObjectFrame(false, true);
            fader_.Step(0, 127, s);
            m_.dac = fader_.out;
            m_.WaitRetrace();
        }
    }

  private:
    template <std::size_t N>
    void Load(const std::string& name, int rowWidth, int maxRows,
              std::array<std::uint8_t, N>& dest) {
        const showrun::Bytes pcx = testsupport::ContainerEntry(name);
        ASSERT_FALSE(pcx.empty()) << name;
        testsupport::DecodePcx(pcx, 0, 0, maxRows, rowWidth, dest);
        const showrun::Palette palette = testsupport::PcxPalette(pcx);
        m_.WaitRetrace();
        m_.dac = palette;
    }

    static void SetRamp(showrun::Palette& p, int i, int r, int g, int b) {
        p[i * 3] = static_cast<std::uint8_t>(r);
        p[i * 3 + 1] = static_cast<std::uint8_t>(g);
        p[i * 3 + 2] = static_cast<std::uint8_t>(b);
    }

    // A fade step of the whole palette, written at once.
    void SetWholePalette(int step) {
        fader_.Step(0, 255, step);
        m_.dac = fader_.out;
    }

    // Straight into the Screen; angle 0 marks the hole, never drawn.
    void TunnelFrame() {
        for (int p = 0; p < 64000; ++p) {
            if (angleMap_[p] == 0) continue;
            const int u = (angleMap_[p] + uOffset_) & 0xFF, v = (depthMap_[p] + vOffset_) & 0xFF;
            m_.screen[p] = tunnelTexture_[v * 256 + u];
        }
    }

    void PlasmaFrame() {
        ++phaseA_;
        phaseB_ = static_cast<std::uint8_t>(phaseB_ - 2);
        for (int y = 0; y < 256; ++y) {
            const int c1 = waves_.large[(y + phaseB_) & 0xFF];
            const int c2 = waves_.large[(phaseA_ + 1 + y) & 0xFF];
            for (int x = 0; x < 256; ++x) {
                plasma_[y * 256 + x] =
                    static_cast<std::uint8_t>(128 + (waves_.small[(c1 + c2 + 4 * x) & 0xFF] +
                                                     waves_.small[(y + c2 + 2 * x) & 0xFF]) /
                                                        2);
            }
        }
    }

    // Rotation about the vertical axis at depth 300, mean depths, the sort; the backdrop; the
    // faces at positions faceCount - FaceCut down to 0; the frame to the Screen; 4 degrees on.
    void ObjectFrame(bool transform, bool plasmaBackdrop) {
        const int faces = object_->faceCount;
        if (transform) {
            const int s = sinTab_[faceAngle_], c = cosTab_[faceAngle_];
            for (int i = 0; i < object_->vertexCount; ++i) {
                const auto [x, y, z] = object_->vertices[i];
                const std::int16_t rx = W16(W16(z * s) / 128 + W16(x * c) / 128);
                const std::int16_t rz = W16(W16(z * c) / 128 - W16(x * s) / 128);
                rotatedZ_[i] = rz;
                std::int16_t depth = W16(rz + 300);
                if (depth == 0) depth = 1;
                screenPoints_[i] = {W16(W16(rx * 128) / depth + 160),
                                    W16(W16(y * 128) / depth + 100)};
            }
            for (int i = 0; i < faces; ++i) {
                const auto& f = order_[i];
                keys_[i] = W16(W16(rotatedZ_[f.a] + rotatedZ_[f.b] + rotatedZ_[f.c]) / 3);
            }
            reference::Sort(order_, keys_, 0, faces - 1, nullptr);
        }
        if (plasmaBackdrop) {
            for (int r = 0; r < 200; ++r) {
                std::copy_n(plasma_.begin() + r * 256, 256, frameBuffer_.begin() + r * 320 + 32);
            }
        } else {
            frameBuffer_ = background_;
        }
        const auto corner = [this](int v) {
            return TexCorner{screenPoints_[v].x, screenPoints_[v].y, object_->texCoords[v].u,
                             object_->texCoords[v].v};
        };
        for (int i = faces - faceCut_; i >= 0; --i) {
            const auto& f = order_[i];
            TexTriangle(corner(f.a), corner(f.b), corner(f.c), texture_, colourOffset_,
                        frameBuffer_.data());
        }
        m_.screen = frameBuffer_;
        if (transform) faceAngle_ = (faceAngle_ + 4) % 360;
    }

    // Faces added behind the drawn ones, `step` per frame, then all held for `hold` frames.
    void BuildUp(int step, int hold, bool plasmaBackdrop) {
        for (int held = 0; held < hold;) {
            if (plasmaBackdrop) PlasmaFrame();
            ObjectFrame(true, plasmaBackdrop);
            faceCut_ -= step;
            if (faceCut_ <= 0) faceCut_ = 1, ++held;
            m_.WaitRetrace();
        }
    }

    RuleMachine& m_;
    testsupport::Fader fader_;
    showrun::WaveTables waves_;
    std::array<std::int16_t, 360> sinTab_{}, cosTab_{};
    std::array<std::uint8_t, 65536> angleMap_{}, tunnelTexture_{}, plasma_{};
    std::array<std::uint8_t, 64000> depthMap_{}, background_{}, frameBuffer_{};
    std::uint8_t uOffset_ = 0, vOffset_ = 0, phaseA_ = 0, phaseB_ = 0;
    std::unique_ptr<engine3d::P3dObject> object_;
    std::vector<engine3d::P3dFace> order_;
    std::vector<std::int16_t> keys_, rotatedZ_;
    std::vector<engine3d::ScreenPoint> screenPoints_;
    const std::uint8_t* texture_ = nullptr;
    int faceCut_ = 1, faceAngle_ = 0, colourOffset_ = 0;
};

TEST(TunnelRun, SampledRetracesShowWhatTheRulesDraw) {
    const std::int64_t start = showrun::PartStartNanos("TUNNEL6.EXE");
    ASSERT_GE(start, 0) << "no run of TUNNEL6.EXE";
    RuleMachine m(start, kSamples);
    TunnelByTheRules(m).Play();
    std::vector<std::string> unmet;
    const std::vector<showrun::Shot> shots = m.Finish(unmet);
    for (const std::string& u : unmet) ADD_FAILURE() << u;
    for (const std::string& p : showrun::CompareWithDumps("TUNNEL6.EXE", shots)) ADD_FAILURE() << p;
}

}  // namespace
