// TexTriangle: the affine edge walk with the plain pixel rule, every texel plus the offset.
#include "engine3d/affine_triangle.h"

namespace engine3d {

void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer) {
    const auto offset = static_cast<std::uint8_t>(colourOffset);  // added mod 256
    // Texel 0 is drawn like any other.
    WalkTexels(a, b, c, texture, frameBuffer, [offset](std::uint8_t& out, std::uint8_t texel) {
        out = static_cast<std::uint8_t>(texel + offset);
    });
}

}  // namespace engine3d
