// TexTriangle: the edge walk with the tunnel face's pixel rule, every texel plus the offset.
#include "parts/tunnel/tex_triangle.h"

namespace tunnel {

void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer) {
    const auto offset = static_cast<std::uint8_t>(colourOffset);  // added mod 256
    // Texel 0 is drawn like any other.
    WalkTexels(a, b, c, texture, frameBuffer, [offset](std::uint8_t& out, std::uint8_t texel) {
        out = static_cast<std::uint8_t>(texel + offset);
    });
}

}  // namespace tunnel
