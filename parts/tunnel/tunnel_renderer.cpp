// The tunnel's inner loop: pure table lookup, the 8-bit wrap of u and v is the texture's repeat.
#include "parts/tunnel/tunnel_renderer.h"

namespace tunnel {

void TunnelFrame(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                 const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                 std::uint8_t* screen) {
    // Row by row: first every texel address, then the texels, then the row into the screen
    // (the passes are short, plain loops that the compiler keeps tight).
    alignas(64) std::uint16_t address[320];
    alignas(64) std::uint8_t texels[320];
    for (int row = 0; row < 200; ++row) {
        const std::uint8_t* angle = angleMap + row * 320;
        const std::uint8_t* depth = depthMap + row * 320;
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t u = static_cast<std::uint8_t>(angle[x] + uOffset);
            const std::uint8_t v = static_cast<std::uint8_t>(depth[x] + vOffset);
            address[x] = static_cast<std::uint16_t>(v << 8 | u);
        }
        for (int x = 0; x < 320; ++x) texels[x] = tunnelTexture[address[x]];
        // An angle of 0 marks the hole in the middle: never drawn.
        std::uint8_t* out = screen + row * 320;
        for (int x = 0; x < 320; ++x) out[x] = angle[x] != 0 ? texels[x] : out[x];
    }
}

void MoveTunnel(TunnelMotion& motion) {
    motion.UOffset = static_cast<std::uint8_t>(motion.UOffset + motion.USpeed);
    motion.VOffset = static_cast<std::uint8_t>(motion.VOffset - motion.VSpeed);
}

}  // namespace tunnel
