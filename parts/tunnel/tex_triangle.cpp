// TexTriangle: the edge walk with the tunnel face's pixel rule, every texel plus the offset.
#include "parts/tunnel/tex_triangle.h"

namespace tunnel {

void TexTriangle(const TexCorner& a, const TexCorner& b, const TexCorner& c,
                 const std::uint8_t* texture, std::int16_t colourOffset,
                 std::uint8_t* frameBuffer) {
    const auto offset = static_cast<std::uint8_t>(colourOffset);  // added mod 256
    // Texel 0 is drawn like any other.
    WalkTexTriangle(a, b, c, frameBuffer, [texture, offset](const TexSpan& span) {
        const std::uint8_t* texels = texture;  // locals: the stores could alias the captures
        const std::uint8_t add = offset;
        const std::uint32_t du = span.du;
        const std::uint32_t dv = span.dv;
        std::uint32_t u = span.u;
        std::uint32_t v = span.v;
        std::uint8_t* out = span.out;
        const std::int32_t count = span.count;
        for (std::int32_t i = 0; i < count; ++i) {
            out[i] = static_cast<std::uint8_t>(texels[TexelIndex(u, v)] + add);
            u += du;
            v += dv;
        }
    });
}

}  // namespace tunnel
