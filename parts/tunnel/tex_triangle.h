// The affine texture-mapped triangle of the tunnel part's face.
#pragma once

#include <cstdint>

namespace tunnel {

// One corner: screen column and row, texel column and row.
struct TexCorner {
    std::int16_t x, y, u, v;
};

// Fills one triangle into the 320 x 200 frameBuffer with texels of the 256-wide texture
// (texel (u, v) at (v * 256 + u) mod 65,536) plus colourOffset, mod 256. Texel 0 is drawn like
// any other. Edges and spans are walked in 16.16 fixed point; the bottom corner's row is not
// drawn. Nothing outside the frame is ever written, whatever the corners.
void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer);

}  // namespace tunnel
