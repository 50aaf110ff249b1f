// BRUK2.PCX: the tunnel's wall texture, old bricks in grey mortar, a 256 x 256 tile that
// repeats seamlessly both ways (the tunnel wraps texture columns and rows at 256). The picture
// also serves as the face's texture and as a still picture, so it is lit as a wall.
#include <cmath>

#include "assets/asset.h"
#include "assets/lib/image.h"
#include "assets/lib/noise.h"
#include "assets/lib/pcx.h"
#include "assets/lib/quantize.h"
#include "assets/lib/random.h"

namespace assets {
namespace {

constexpr int kTile = 256;
constexpr int kBrickW = 32, kBrickH = 16;  // 8 bricks a course, 16 courses a tile
constexpr int kCourses = kTile / kBrickH;
constexpr int kPerCourse = kTile / kBrickW;
constexpr std::uint32_t kSeed = 0xB41C2;

struct Brick {
    Colour tint;
    double dirt;     // soot toward one end
    double dirtDir;  // -1 or 1
    double bulge;    // how rounded its face is
};

Bytes MakeBrickTexture() {
    Random random(kSeed);
    Brick bricks[kCourses][kPerCourse];
    const Colour clay[] = {Rgb8(150, 62, 40), Rgb8(168, 84, 52), Rgb8(128, 52, 38),
                           Rgb8(176, 98, 62), Rgb8(110, 48, 36), Rgb8(150, 74, 50)};
    for (auto& course : bricks)
        for (auto& b : course) {
            const Colour base = clay[random.Range(0, 5)];
            const double shade = random.Uniform(0.78, 1.12);
            b.tint = base * shade;
            b.dirt = random.Unit() < 0.25 ? random.Uniform(0.3, 0.6) : random.Uniform(0.0, 0.15);
            b.dirtDir = random.Unit() < 0.5 ? -1 : 1;
            b.bulge = random.Uniform(0.6, 1.0);
        }

    // Height of the wall: brick faces stand out of the mortar with rounded, chipped edges.
    Field height(kTile, kTile);
    Canvas albedo(kTile, kTile);
    Field mortarMask(kTile, kTile);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            // Mortar lines wobble a little, so the bricks are not machine-cut.
            const double wx = x + 1.6 * (ValueNoise(x / 16.0, y / 16.0, kSeed + 1, {16, 16}) - 0.5);
            const double wy = y + 1.6 * (ValueNoise(x / 16.0, y / 16.0, kSeed + 2, {16, 16}) - 0.5);
            const int course =
                (static_cast<int>(std::floor(wy / kBrickH)) % kCourses + kCourses) % kCourses;
            const double shift = (course % 2) * (kBrickW / 2.0);
            const double bx = wx + shift;
            const int index =
                (static_cast<int>(std::floor(bx / kBrickW)) % kPerCourse + kPerCourse) % kPerCourse;
            const double lx = bx - std::floor(bx / kBrickW) * kBrickW;  // 0..32 inside the brick
            const double ly = wy - std::floor(wy / kBrickH) * kBrickH;  // 0..16
            const Brick& b = bricks[course][index];

            // Distance to the brick's edge, less where the edges are chipped.
            double edge = std::min({lx, kBrickW - lx, ly, kBrickH - ly});
            edge -= 1.8 * FractalValue(x / 6.0, y / 6.0, 2, 0.5, kSeed + 3, {43, 43});
            const double mortar = 1.0 - SmoothStep(0.3, 1.4, edge);
            const double face = SmoothStep(0.6, 4.0, edge) * b.bulge;
            const double grain = FractalValue(x / 8.0, y / 8.0, 4, 0.55, kSeed + 4, {32, 32});
            const double pits = Turbulence(x / 5.0, y / 5.0, 3, 0.5, kSeed + 5, {51, 51});
            height.at(x, y) =
                2.0 * face + 0.7 * grain - 0.9 * pits * (1 - mortar) + 0.4 * mortar * grain;
            mortarMask.at(x, y) = mortar;

            const double along = (lx / kBrickW - 0.5) * b.dirtDir;
            const double soot = Clamp01(b.dirt * (0.6 + along) + 0.25 * (grain - 0.5));
            Colour brick = b.tint * (0.85 + 0.3 * grain);
            brick = Mix(brick, Rgb8(40, 30, 28), soot);
            const Colour mortarColour = Rgb8(118, 112, 104) * (0.75 + 0.45 * grain);
            albedo.at(x, y) = Mix(brick, mortarColour, mortar);
        }
    }

    // Light from the upper left; the normal from the height's slope, wrapped at the tile edge.
    Canvas lit(kTile, kTile);
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const double dx = (height.Wrapped(x + 1, y) - height.Wrapped(x - 1, y)) * 0.5;
            const double dy = (height.Wrapped(x, y + 1) - height.Wrapped(x, y - 1)) * 0.5;
            const double nx = -dx, ny = -dy, nz = 1.0;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
            // Mortar sits in the shadow of the bricks.
            const double occlusion = 1.0 - 0.35 * mortarMask.at(x, y);
            lit.at(x, y) = albedo.at(x, y) * ((0.25 + 0.95 * diffuse) * occlusion);
        }
    }

    Indexed picture(320, kTile);
    std::vector<std::uint8_t> tile = QuantizeInto(lit, picture.palette, 1, 127);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x)
            picture.at(x, y) = tile[static_cast<std::size_t>(y) * kTile + x];
    // Entry 0 black (the tunnel sets it so anyway), 128..254 black, 255 white; the columns
    // right of the tile stay 0.
    picture.palette[0] = {0, 0, 0};
    for (int i = 128; i < 255; ++i) picture.palette[i] = {0, 0, 0};
    picture.palette[255] = {63, 63, 63};
    return WritePcx(picture);
}

}  // namespace

ZORVEN_ASSET("BRUK2.PCX", MakeBrickTexture);

}  // namespace assets
