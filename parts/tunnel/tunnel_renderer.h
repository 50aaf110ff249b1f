// The tunnel: two screen-sized lookup tables address a 256 x 256 texture for every pixel.
#pragma once

#include <cstdint>

#include "partlib/texel_fetch.h"

namespace tunnel {

// The motion state; all four wrap at 256.
struct TunnelMotion {
    std::uint8_t UOffset = 0;  // added to the angle: turns the tunnel
    std::uint8_t VOffset = 0;  // added to the depth: travel along the tunnel
    std::uint8_t USpeed = 0;
    std::uint8_t VSpeed = 0;
};

// One frame straight into the 320 x 200 screen. angleMap and depthMap are 64,000 bytes each, the
// texture 65,536 (texel (u, v) at v * 256 + u). Pixels whose angle is 0 (the hole) are skipped.
void TunnelFrame(const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                 const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                 std::uint8_t* screen);

// The two builds of the inner loop, which draw the same pixels: Packed runs on every x86-64
// processor, Inserted needs AVX2. TunnelFrame takes Inserted where the processor has it; a build
// without the x86 vector paths (partlib/vector_paths.h) draws Inserted with Packed.
using partlib::CanInsertTexels;
using partlib::TexelFetch;
void TunnelFrameWith(TexelFetch fetch, const std::uint8_t* angleMap, const std::uint8_t* depthMap,
                     const std::uint8_t* tunnelTexture, std::uint8_t uOffset, std::uint8_t vOffset,
                     std::uint8_t* screen);

// The step after each frame: UOffset += USpeed, then VOffset -= VSpeed.
void MoveTunnel(TunnelMotion& motion);

}  // namespace tunnel
