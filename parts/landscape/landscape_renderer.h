// The landscape: a fixed grid of 30 x 20 ground points in perspective, lifted every frame by a
// height map under a camera offset and filled as Gouraud triangles coloured from a colour map.
#pragma once

#include <cstdint>

#include "engine3d/gouraud.h"

namespace landscape {

constexpr int kGridColumns = 30;  // i = 0..29, growing to the screen's left
constexpr int kGridRows = 20;     // j = 0..19; row 1 lies at depth 0 and is invalid
constexpr int kPointCount = kGridColumns * kGridRows;                     // 600
constexpr int kTriangleSlots = (kGridColumns - 1) * (kGridRows - 1) * 2;  // 1,102
constexpr std::int16_t kInvalidPoint = 666;  // sx and sy of a point that is not on the grid
constexpr int kMapSize = 64000;              // a map is a 320 x 200 picture, rows of 320

// One ground point: its flat projection, its grid position (the map offset it samples) and the
// depth factor its height is scaled by.
struct GridPoint {
    std::int16_t sx;
    std::int16_t sy;
    std::uint16_t i;
    std::uint16_t j;
    std::uint16_t lift;  // (250 - abs(z)) shr 1, 0..125
};

// Three point numbers (30 j + i); the fourth word is always 0.
struct GridTriangle {
    std::uint16_t a, b, c;
    std::uint16_t unused;
};

static_assert(sizeof(GridPoint) == 10 && sizeof(GridTriangle) == 8);

// The grid as the part keeps it: 600 points (6,000 bytes) and 1,102 triangle slots (8,816
// bytes), of which the first `triangleCount` are listed.
struct Grid {
    GridPoint* points;
    GridTriangle* triangles;
    int triangleCount;
};

// The three pictures of the scene, each 64,000 bytes.
struct LandscapeMaps {
    const std::uint8_t* sky;     // the backdrop of every frame
    const std::uint8_t* height;  // index = height at that map position
    const std::uint8_t* colour;  // index = colour at that map position
};

// Projects the 600 points and lists the triangles whose three points are valid, quad by quad,
// near rows first (986 for this grid).
void BuildGrid(Grid& grid);

// The map byte of position (X, Y): Y * 320 + X, so a column past 319 reads the next row. A
// position outside the map's 64,000 bytes wraps round them, so no camera offset reads past the
// map (every position of the shipped path lies inside).
std::uint8_t MapSample(const std::uint8_t* map, int x, int y);

// The corner of point P for the camera offset: lifted by the height under it, with the colour
// under it.
engine3d::GouraudCorner LandscapeCorner(const GridPoint& p, std::int16_t camX, std::int16_t camY,
                                        const LandscapeMaps& maps);

// Composes one frame into FrameBuffer: the sky, then the listed triangles from the last to the
// first (far quad rows first, the nearest last), each through the clipped Gouraud filler.
void DrawLandscape(const Grid& grid, const LandscapeMaps& maps, std::int16_t camX,
                   std::int16_t camY, std::uint8_t* frameBuffer);

// DrawLandscape, then the frame to the Screen.
void LandscapeFrame(const Grid& grid, const LandscapeMaps& maps, std::int16_t camX,
                    std::int16_t camY, std::uint8_t* frameBuffer);

}  // namespace landscape
