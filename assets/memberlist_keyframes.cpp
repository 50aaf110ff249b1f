// The logo mesh's key frames ("TEST.001" .. "TEST.007"), one sequence per member: waves,
// twists, bends, zooms and stretches down the screen of the 15 x 10 mesh.
//
// Each coordinate of the mesh moves two pixels per frame, so it keeps the parity of its rest
// position (30 + 17 * column, 5 * row) for ever; every key frame point is placed on a position
// of that parity, so that every point lands exactly on its target. A sequence's morph then
// takes, per key frame, half the largest distance any coordinate has to travel plus one frame,
// and each sequence is scaled so that the member's morph lasts its planned number of frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset.h"

namespace assets::memberlist {
namespace {

constexpr int kColumns = 15, kRows = 10, kPoints = kColumns * kRows;
constexpr double kCentreX = 30 + 17 * 7;  // 149, the rest grid's middle column
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x, y;
};
using Shape = std::function<Point(int column, int row)>;
using Frame = std::array<std::array<int, 2>, kPoints>;

Point Rest(int c, int r) {
    return {30.0 + 17 * c, 5.0 * r};
}

// Shapes, each a deformation of the rest grid.
Shape RestGrid() {
    return Rest;
}
Shape WaveDown(double amplitude, double perColumn, double phase, double top = 0) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{p.x, top + p.y + amplitude * (0.5 + 0.5 * std::sin(perColumn * c + phase))};
    };
}
Shape WaveAcross(double amplitude, double perRow, double phase, double stretch = 1,
                 double top = 0) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{p.x + amplitude * std::sin(perRow * r + phase), top + p.y * stretch};
    };
}
Shape Stretch(double factor, double top, double width = 1) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{kCentreX + (p.x - kCentreX) * width, top + p.y * factor};
    };
}
// Turns the rows about the vertical middle by an angle that grows down the mesh.
Shape Twist(double angle, double stretch = 1, double top = 0, double phase = 0) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double a = phase + angle * (r - 4.5) / 4.5;
        return Point{kCentreX + (p.x - kCentreX) * std::cos(a), top + p.y * stretch};
    };
}
// Turns the columns about the horizontal middle, like a ribbon twisted along its length.
Shape Ribbon(double angle, double top, double height, double phase = 0) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double a = phase + angle * (c - 7) / 7.0;
        return Point{p.x, top + height / 2 + (r - 4.5) / 4.5 * (height / 2) * std::cos(a)};
    };
}
Shape Bend(double depth, double top = 0, double stretch = 1) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double u = (c - 7) / 7.0;
        return Point{p.x, top + p.y * stretch + depth * (1 - u * u)};
    };
}
Shape Zoom(double factor, double centreY) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{kCentreX + (p.x - kCentreX) * factor, centreY + (p.y - 22.5) * factor};
    };
}
Shape Rotate(double degrees, double centreY, double factor = 1) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double a = degrees * kPi / 180, dx = (p.x - kCentreX) * factor,
                     dy = (p.y - 22.5) * factor;
        return Point{kCentreX + dx * std::cos(a) - dy * std::sin(a),
                     centreY + dx * std::sin(a) + dy * std::cos(a)};
    };
}
Shape Shear(double perRow, double stretch = 1, double top = 0) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{p.x + perRow * (r - 4.5), top + p.y * stretch};
    };
}
// The mesh leaning back into the screen: narrow rows on top, wide ones below.
Shape Perspective(double narrow, double top, double height) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double v = r / 9.0;
        const double w = 1 - narrow * (1 - v);
        return Point{kCentreX + (p.x - kCentreX) * w * 1.3, top + height * v * (0.6 + 0.4 * v)};
    };
}
// Rows bunched at the top and the bottom, as if the logo were wrapped round a drum.
Shape Drum(double top, double height) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        return Point{p.x, top + height * 0.5 * (1 - std::cos(kPi * r / 9.0))};
    };
}
Shape Bulge(double amount, double top, double stretch) {
    return [=](int c, int r) {
        const Point p = Rest(c, r);
        const double u = (c - 7) / 7.0, v = (r - 4.5) / 4.5;
        const double s = 1 + amount * (1 - u * u) * (1 - v * v);
        return Point{kCentreX + (p.x - kCentreX) * (1 + amount * 0.3 * (1 - v * v)),
                     top + (22.5 + (p.y - 22.5) * s) * stretch};
    };
}

struct Sequence {
    std::vector<Shape> shapes;
    int morphFrames;  // the member's planned morph, in frames
};

// Member m's sequence is sequences[m]; four of them begin at the rest grid.
std::vector<Sequence> Sequences() {
    return {
        // Member 1: gentle waves and bends.
        {{RestGrid(), WaveDown(28, 0.55, 0), WaveDown(28, 0.55, kPi), Bend(30), Bend(-4, 30),
          WaveAcross(18, 0.8, 0), WaveAcross(18, 0.8, kPi), Zoom(1.25, 34), Twist(1.0),
          WaveDown(24, 0.9, 1.5)},
         162},
        // Member 2: the logo stretched down over the screen, waving and leaning.
        {{Stretch(2.2, 20), Stretch(4.3, 4), WaveAcross(28, 0.7, 0, 4.2, 5),
          WaveAcross(28, 0.7, kPi, 4.2, 5), Perspective(0.55, 8, 190), Twist(1.3, 4.0, 10),
          Stretch(1.0, 128), Drum(5, 190), Bulge(0.8, 40, 2.0), Shear(14, 3.5, 20),
          Stretch(1.4, 30)},
         523},
        // Member 3: ripples running across the logo.
        {{RestGrid(), WaveDown(34, 0.7, 0), WaveDown(34, 0.7, 0.8), WaveDown(34, 0.7, 1.6),
          WaveDown(34, 0.7, 2.4), WaveDown(34, 0.7, 3.2), WaveDown(34, 0.7, 4.0),
          WaveAcross(22, 1.0, 0, 1.3, 4), WaveAcross(22, 1.0, 1.2, 1.3, 4),
          WaveAcross(22, 1.0, 2.4, 1.3, 4), WaveAcross(22, 1.0, 3.6, 1.3, 4), Bend(36, 4),
          Bend(-8, 40), WaveDown(18, 0.5, 0)},
         204},
        // Member 4: twists about both axes.
        {{RestGrid(), Twist(0.9), Twist(0.9, 1, 0, 0.6), Twist(0.9, 1.2, 4, -0.6),
          Ribbon(1.2, 8, 44), Ribbon(1.2, 8, 44, 0.8), Ribbon(1.4, 8, 56, -0.8),
          Twist(1.1, 1.4, 6, 0.3), Bend(30, 6)},
         188},
        // Member 5: turns and zooms, dropping down the screen and climbing back.
        {{Rotate(12, 50), Rotate(-12, 70), Zoom(1.3, 60), Rotate(0, 150, 0.8), Rotate(18, 120, 1.1),
          Zoom(0.7, 100), Rotate(-20, 60, 1.0), Shear(10, 2.0, 10), Shear(-10, 2.0, 10),
          Bulge(0.9, 20, 1.6), Drum(10, 120), Stretch(1.0, 10)},
         407},
        // Member 6: one long stretch down the screen and back.
        {{RestGrid(), Stretch(4.4, 0), Stretch(1.0, 152), Zoom(1.3, 40)}, 216},
        // Member 7: a bit of everything.
        {{WaveDown(30, 0.5, 0, 10), Twist(1.6, 1.5, 10), Stretch(2.5, 30), Rotate(10, 80, 1.1),
          WaveAcross(24, 0.9, 0, 2.5, 20), Ribbon(3.0, 30, 90), Bend(40, 10, 1.5), Zoom(1.28, 70),
          Drum(20, 150), Perspective(0.6, 10, 180), Shear(12, 1.5, 40), Rotate(-14, 60),
          WaveDown(26, 0.8, 2, 20), Bulge(0.8, 10, 1.4), Twist(-1.2), Bend(14, 6)},
         432},
    };
}

int WithParity(double v, int parity, int limit) {
    int n = 2 * static_cast<int>(std::lround((v - parity) / 2)) + parity;
    const int hi = limit - ((limit - parity) & 1);
    return std::clamp(n, parity, hi);
}

// A shape's key frame with its deformation scaled by `scale`.
Frame Place(const Shape& shape, double scale) {
    Frame f{};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const Point rest = Rest(c, r), p = shape(c, r);
            const double x = rest.x + (p.x - rest.x) * scale, y = rest.y + (p.y - rest.y) * scale;
            f[r * kColumns + c] = {WithParity(x, c & 1, 319), WithParity(y, r & 1, 199)};
        }
    return f;
}

int Distance(const Frame& a, const Frame& b) {
    int d = 0;
    for (int k = 0; k < kPoints; ++k)
        for (int axis = 0; axis < 2; ++axis) d = std::max(d, std::abs(a[k][axis] - b[k][axis]));
    return d;
}

// Frames of a member's morph, starting from the mesh shape `from`.
int MorphFrames(const Frame& from, const std::vector<Frame>& frames) {
    int total = static_cast<int>(frames.size()) - 1;
    const Frame* last = &from;
    for (const Frame& f : frames) {
        total += Distance(*last, f) / 2;
        last = &f;
    }
    return total;
}

struct Built {
    std::array<Bytes, 7> entries;
};

Built Build() {
    Built built;
    Frame mesh = Place(RestGrid(), 1);
    const std::vector<Sequence> sequences = Sequences();
    for (std::size_t m = 0; m < sequences.size(); ++m) {
        const Sequence& s = sequences[m];
        // The deformations are scaled as a whole, then the last key frame's alone, until the
        // morph lasts the planned number of frames: the common scale comes as close to the plan
        // as it can from below, and the last key frame, which changes only the distance of the
        // last step, makes up the rest.
        auto place = [&](double scale, double lastScale) {
            std::vector<Frame> frames;
            for (std::size_t k = 0; k < s.shapes.size(); ++k)
                frames.push_back(
                    Place(s.shapes[k], scale * (k + 1 == s.shapes.size() ? lastScale : 1)));
            return frames;
        };
        double scale = 0.4;
        for (int step = 0; step <= 3200; ++step) {
            const double next = 0.4 + step * 0.0005;
            if (MorphFrames(mesh, place(next, 1)) > s.morphFrames) break;
            scale = next;
        }
        std::vector<Frame> frames;
        bool found = false;
        for (int step = 0; step <= 600 && !found; ++step) {
            for (int sign : {1, -1}) {
                frames = place(scale, 1 + sign * step * 0.001);
                found = MorphFrames(mesh, frames) == s.morphFrames;
                if (found) break;
            }
        }
        if (!found)
            throw std::logic_error("no scale of key-frame sequence " + std::to_string(m + 1) +
                                   " gives a morph of " + std::to_string(s.morphFrames) +
                                   " frames");
        Bytes& out = built.entries[m];
        for (const Frame& f : frames)
            for (const auto& p : f)
                for (int v : p) {
                    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
                }
        mesh = frames.back();
    }
    return built;
}

const Built& TheKeyFrames() {
    static const Built built = Build();
    return built;
}

template <int M>
Bytes MakeKeyFrames() {
    return TheKeyFrames().entries[M];
}

}  // namespace
}  // namespace assets::memberlist

ZORVEN_ASSET("TEST.001", assets::memberlist::MakeKeyFrames<0>);
ZORVEN_ASSET("TEST.002", assets::memberlist::MakeKeyFrames<1>);
ZORVEN_ASSET("TEST.003", assets::memberlist::MakeKeyFrames<2>);
ZORVEN_ASSET("TEST.004", assets::memberlist::MakeKeyFrames<3>);
ZORVEN_ASSET("TEST.005", assets::memberlist::MakeKeyFrames<4>);
ZORVEN_ASSET("TEST.006", assets::memberlist::MakeKeyFrames<5>);
ZORVEN_ASSET("TEST.007", assets::memberlist::MakeKeyFrames<6>);
