// What moves in the logo scenes: the turn, the two zooms and the tile's phases.
#pragma once

#include <cstdint>

#include "parts/intro/plasma_tile.h"

namespace intro {

struct IntroMotion {
    std::uint16_t angle = 0;  // the tile turns by +angle, the logo by 256 - angle
    std::uint16_t Zl = 50;    // the logo's zoom
    bool ZlUp = true;
    std::int16_t Zp = 10;  // the tile's zoom
    bool ZpUp = true;
    TilePhases phases;
};

// The step after each frame: the angle advances by 4, the logo zoom by 6 and the tile zoom by 3
// in their directions; a zoom that has passed its limit turns round (Zl below 30 or above 512,
// Zp below 10 or above 324), so Zl runs 50 ... 518, down to 26 and up again.
void AdvanceIntroMotion(IntroMotion& motion);

}  // namespace intro
