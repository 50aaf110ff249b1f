// The island: a height-coded palette, the terrain height map and its lit colour map.
#include "assets/landscape_terrain.h"

#include <algorithm>
#include <cmath>

#include "assets/lib/noise.h"

namespace assets::landscape {
namespace {

struct Stop {
    int index;
    double r, g, b;  // 6-bit components
};

// The ramp, bottom to top. Between two stops the colour is interpolated linearly.
constexpr Stop kRamp[] = {
    {0, 0, 0, 0},      {1, 0, 2, 12},      // deep water
    {5, 3, 9, 26},                         // the open sea
    {14, 6, 12, 34},                       // the zenith
    {30, 14, 30, 50},                      // shallows
    {40, 28, 44, 58},  {44, 40, 52, 60},   // surf and haze
    {45, 40, 36, 22},                      // wet sand
    {50, 50, 46, 31},                      // dry sand
    {54, 30, 38, 14},                      // dune grass
    {70, 14, 32, 8},                       // meadow
    {105, 8, 22, 5},                       // forest
    {130, 22, 28, 9},                      // heath
    {155, 32, 27, 14},                     // earth
    {180, 38, 30, 20},                     // bare slopes
    {206, 34, 33, 34},                     // rock
    {232, 46, 46, 48}, {246, 56, 57, 60},  // first snow
    {255, 63, 63, 63},                     // white
};

Palette BuildPalette() {
    Palette p{};
    for (std::size_t s = 0; s + 1 < std::size(kRamp); ++s) {
        const Stop& a = kRamp[s];
        const Stop& b = kRamp[s + 1];
        for (int i = a.index; i <= b.index; ++i) {
            const double t = b.index == a.index ? 0 : double(i - a.index) / (b.index - a.index);
            p[i] = Rgb{static_cast<std::uint8_t>(std::lround(a.r + (b.r - a.r) * t)),
                       static_cast<std::uint8_t>(std::lround(a.g + (b.g - a.g) * t)),
                       static_cast<std::uint8_t>(std::lround(a.b + (b.b - a.b) * t))};
        }
    }
    return p;
}

// Elevation above the sea, about -1 (sea floor) .. 1.3 (peaks); 0 is the coast line.
double Elevation(double x, double y) {
    // The island's outline: an ellipse over most of the map, its coast frayed by two warping
    // noises, pushed out into capes where the flight meets the map's edges and drawn back into
    // bays where the map's west and east edges meet (a map row continues into the next one).
    const double wx = x + 24 * FractalGradient(x / 60, y / 60, 3, 0.5, 11);
    const double wy = y + 18 * FractalGradient(x / 60, y / 60, 3, 0.5, 12);
    const double nx = (wx - 165) / 150;
    const double ny = (wy - 100) / 92;
    const double r = std::sqrt(nx * nx + ny * ny);
    double e = 0.9 * (1 - r);
    struct Bump {
        double x, y, radius, height;
    };
    static constexpr Bump kBumps[] = {
        {10, 72, 30, 0.45},                           // the western cape
        {78, 8, 26, 0.40},                            // the northern cape
        {84, 186, 26, 0.40},                          // the southern cape
        {0, 138, 34, -0.55},                          // the bay where the west edge meets the east
        {320, 126, 34, -0.55}, {205, 30, 10, -0.35},  // a lagoon in the north
        {174, 114, 15, -0.5},                         // the valley where the flight begins
    };
    for (const Bump& b : kBumps) {
        const double d = std::hypot(x - b.x, y - b.y) / b.radius;
        e += b.height * std::exp(-d * d * 2);
    }
    // Rolling hills everywhere, mountains with sharp ridges towards the middle.
    e += 0.30 * FractalGradient(x / 13, y / 13, 2, 0.5, 21);
    e += 0.12 * FractalGradient(x / 6, y / 6, 2, 0.5, 22);
    const double inland = SmoothStep(0.08, 0.5, 1 - r);
    const double ridge = 1 - std::fabs(FractalGradient(x / 24, y / 24, 3, 0.45, 31));
    const double range = SmoothStep(-0.25, 0.3, FractalGradient(x / 50, y / 50, 2, 0.5, 32));
    e += inland * (0.1 + 0.85 * range) * ridge * ridge * ridge * ridge;
    return e;
}

struct Terrain {
    std::vector<double> elevation;
    std::vector<std::uint8_t> height;
    std::vector<std::uint8_t> colour;
};

int HeightOf(double e) {
    if (e < 0) return std::clamp(static_cast<int>(std::lround(9 + 8 * e)), 1, 9);
    const double t = std::min(e / 1.3, 1.0);
    return std::clamp(static_cast<int>(std::lround(10 + 245 * t)), 10, 255);
}

// The ramp position of an elevation: the sea's depth in 1..43, the land in 45..254.
double RampOf(double e) {
    if (e < 0) return std::clamp(36 + 70 * e, 1.0, 43.0);
    struct Knot {
        double e, index;
    };
    static constexpr Knot kKnots[] = {{0, 45},     {0.01, 50},  {0.025, 56},
                                      {0.35, 100}, {0.55, 135}, {0.78, 175},
                                      {1.05, 222}, {1.2, 238},  {1.45, 248}};
    for (std::size_t k = 0; k + 1 < std::size(kKnots); ++k) {
        const Knot& a = kKnots[k];
        const Knot& b = kKnots[k + 1];
        if (e <= b.e) return a.index + (b.index - a.index) * (e - a.e) / (b.e - a.e);
    }
    return 254;
}

Terrain Build() {
    Terrain t;
    const std::size_t n = std::size_t(kMapWidth) * kMapHeight;
    t.elevation.resize(n);
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x)
            t.elevation[std::size_t(y) * kMapWidth + x] = Elevation(x, y);
    t.height.resize(n);
    t.colour.resize(n);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kMapWidth - 1);
        y = std::clamp(y, 0, kMapHeight - 1);
        return t.elevation[std::size_t(y) * kMapWidth + x];
    };
    // Light from the left of the flight (map x grows to the screen's left) and a little from
    // ahead, high over the horizon.
    const double lx = 0.62, ly = 0.35, lz = 0.70;
    for (int y = 0; y < kMapHeight; ++y) {
        for (int x = 0; x < kMapWidth; ++x) {
            const std::size_t k = std::size_t(y) * kMapWidth + x;
            const double e = t.elevation[k];
            t.height[k] = static_cast<std::uint8_t>(HeightOf(e));
            const double base = RampOf(e);
            double c = base;
            if (e >= 0) {
                // The slope as the height map draws it: heights in screen rows per map cell.
                const double dx = (HeightOf(at(x + 1, y)) - HeightOf(at(x - 1, y))) / 2.0 / 12;
                const double dy = (HeightOf(at(x, y + 1)) - HeightOf(at(x, y - 1))) / 2.0 / 12;
                const double len = std::sqrt(dx * dx + dy * dy + 1);
                const double light = (-dx * lx - dy * ly + lz) / len;  // 1 facing the light
                c += 70 * (light - lz);
                // Woods and clearings over the green slopes.
                const double green = SmoothStep(52, 62, base) * (1 - SmoothStep(110, 130, base));
                c += 9 * green * FractalGradient(x / 8.0, y / 8.0, 2, 0.5, 42);
                // Shade darkens within the land's own colours: grass never turns to sand.
                c = std::clamp(c, base < kFirstGrass ? double(kShoreline) : double(kFirstGrass),
                               254.0);
            } else {
                // Slow swell on the sea.
                c += 2.5 * GradientNoise(x / 6.0, y / 3.0, 41);
                c = std::clamp(c, 1.0, 44.0);
            }
            t.colour[k] = static_cast<std::uint8_t>(std::lround(c));
        }
    }
    return t;
}

const Terrain& TheTerrain() {
    static const Terrain terrain = Build();
    return terrain;
}

}  // namespace

const Palette& TerrainPalette() {
    static const Palette palette = BuildPalette();
    return palette;
}

const std::vector<std::uint8_t>& HeightField() {
    return TheTerrain().height;
}
const std::vector<std::uint8_t>& ColourField() {
    return TheTerrain().colour;
}

}  // namespace assets::landscape
