// The landscape's grid, its per-frame corners and the frame: sky, then triangles far to near.
#include "parts/landscape/landscape_renderer.h"

#include <cmath>
#include <cstdlib>

#include "engine3d/fixed.h"
#include "partlib/screen.h"

namespace landscape {

namespace {

constexpr int kScreenCentreX = 160;
constexpr int kScreenCentreY = 100;
constexpr int kFocal = 128;
constexpr int kGroundY = -30;    // the camera flies 30 units over the flat ground
constexpr int kFarDepth = -250;  // row 0's depth; later rows come nearer by 250 / 20
constexpr int kSyLimit = 600;    // a point is valid when 0 <= sy < 600
constexpr int kMapStride = 320;

// Signed 16-bit division, truncating toward zero; a depth of 0 divides by 1.
std::int16_t Project(int coordinate, int z, int centre) {
    const int depth = z == 0 ? 1 : z;
    return engine3d::Wrap16((coordinate * kFocal) / depth + centre);
}

// A valid point has 0 <= sy < 600, so 666 marks the others alone.
bool Valid(const GridPoint& p) {
    return p.sy != kInvalidPoint;
}

std::uint16_t PointNumber(int i, int j) {
    return static_cast<std::uint16_t>(kGridColumns * j + i);
}

}  // namespace

void BuildGrid(Grid& grid) {
    int z = kFarDepth;
    for (int j = 0; j < kGridRows; ++j) {
        for (int i = 0; i < kGridColumns; ++i) {
            const int x = 10 * i - 150;
            GridPoint& p = grid.points[PointNumber(i, j)];
            const std::int16_t sx = Project(x, z, kScreenCentreX);
            const std::int16_t sy = Project(kGroundY, z, kScreenCentreY);
            if (sy >= 0 && sy < kSyLimit) {
                p = {sx, sy, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j),
                     static_cast<std::uint16_t>((250 - std::abs(z)) >> 1)};
            } else {
                p = {kInvalidPoint, kInvalidPoint, static_cast<std::uint16_t>(i),
                     static_cast<std::uint16_t>(j), 0};
            }
        }
        // -12.5 = -250 / 20: row j + 1 lies 12.5 j units in front of the camera.
        z = static_cast<int>(std::trunc(-12.5 * j));
    }

    int count = 0;
    auto add = [&grid, &count](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        const GridPoint* p = grid.points;
        if (Valid(p[a]) && Valid(p[b]) && Valid(p[c])) grid.triangles[count++] = {a, b, c, 0};
    };
    for (int j = 0; j < kGridRows - 1; ++j) {
        for (int i = 0; i < kGridColumns - 1; ++i) {
            add(PointNumber(i, j), PointNumber(i + 1, j), PointNumber(i + 1, j + 1));
            add(PointNumber(i, j), PointNumber(i, j + 1), PointNumber(i + 1, j + 1));
        }
    }
    grid.triangleCount = count;
}

std::uint8_t MapSample(const std::uint8_t* map, int x, int y) {
    int address = y * kMapStride + x;
    if (static_cast<unsigned>(address) >= static_cast<unsigned>(kMapSize)) {
        address %= kMapSize;
        if (address < 0) address += kMapSize;
    }
    return map[address];
}

engine3d::GouraudCorner LandscapeCorner(const GridPoint& p, std::int16_t camX, std::int16_t camY,
                                        const LandscapeMaps& maps) {
    // The map position is taken in 16 bits, as the camera offset is.
    const int x = engine3d::Wrap16(p.i + camX);
    const int y = engine3d::Wrap16(p.j + camY);
    const int h = MapSample(maps.height, x, y);
    const int colour = MapSample(maps.colour, x, y);
    return {p.sx, engine3d::Wrap16(p.sy - ((p.lift * h) >> 8)), static_cast<std::int16_t>(colour)};
}

void DrawLandscape(const Grid& grid, const LandscapeMaps& maps, std::int16_t camX,
                   std::int16_t camY, std::uint8_t* frameBuffer) {
    partlib::CopyBuffer(maps.sky, frameBuffer);
    // Each point is lifted once; the triangles share their corners.
    engine3d::GouraudCorner corners[kPointCount];
    for (int k = 0; k < kPointCount; ++k) {
        if (Valid(grid.points[k])) corners[k] = LandscapeCorner(grid.points[k], camX, camY, maps);
    }
    for (int t = grid.triangleCount - 1; t >= 0; --t) {
        const GridTriangle& tri = grid.triangles[t];
        engine3d::GouraudTriangleClip(frameBuffer, corners[tri.a], corners[tri.b], corners[tri.c]);
    }
}

void LandscapeFrame(const Grid& grid, const LandscapeMaps& maps, std::int16_t camX,
                    std::int16_t camY, std::uint8_t* frameBuffer) {
    DrawLandscape(grid, maps, camX, camY, frameBuffer);
    partlib::CopyToScreen(frameBuffer);
}

}  // namespace landscape
