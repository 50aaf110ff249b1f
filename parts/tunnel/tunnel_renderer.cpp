// The tunnel's inner loop: pure table lookup, the 8-bit wrap of u and v is the texture's repeat.
#include "parts/tunnel/tunnel_renderer.h"

namespace tunnel {

void TunnelFrame(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                 const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                 std::uint8_t* screen) {
    for (int p = 0; p < 64000; ++p) {
        const std::uint8_t a = angleMap[p];
        if (a == 0) continue;  // the hole in the middle: never drawn
        const std::uint8_t u = static_cast<std::uint8_t>(a + uOffset);
        const std::uint8_t v = static_cast<std::uint8_t>(depthMap[p] + vOffset);
        screen[p] = tunnelTexture[v << 8 | u];
    }
}

void MoveTunnel(TunnelMotion& motion) {
    motion.UOffset = static_cast<std::uint8_t>(motion.UOffset + motion.USpeed);
    motion.VOffset = static_cast<std::uint8_t>(motion.VOffset - motion.VSpeed);
}

}  // namespace tunnel
