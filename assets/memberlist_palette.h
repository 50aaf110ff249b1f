// The palette that the member logos and the pattern band share.
#pragma once

#include "assets/lib/pcx.h"

namespace assets::memberlist {

// A ramp of the palette: `count` entries from near black (first) to a pale tint (last).
struct Ramp {
    int first;
    int count;
    int At(double t) const;  // t in 0..1 along the ramp, rounded to an entry
};

// The steel ramp carries the pattern band: every entry of it reaches white (255) after nine
// steps of the engraving's "brighter" map and black (0) after nine of its "darker" map, and the
// pattern's darker half survives five steps without turning white.
inline constexpr Ramp kSteel{1, 63};
inline constexpr Ramp kGold{64, 32};
inline constexpr Ramp kFire{96, 32};
inline constexpr Ramp kJade{128, 32};
inline constexpr Ramp kViolet{160, 32};
inline constexpr Ramp kIce{192, 32};
inline constexpr Ramp kCopper{224, 31};
inline constexpr int kBlack = 0;  // also "no texel" for the logo mesh
inline constexpr int kWhite = 255;

const Palette& MemberPalette();

}  // namespace assets::memberlist
