// Filling the frame with a rotated, zoomed view of a 256-wide texture, colour 0 transparent.
#pragma once

#include <cstdint>

#include "partlib/texel_fetch.h"

namespace intro {

enum class RotozoomMode : int {
    Tile = 0,  // texel row and column taken modulo 64: the 64 x 64 tile repeats
    Full = 1,  // the whole 256 x 256 texture repeats
};

// Draws into the 320 x 200 frame. Texture coordinates are 8.8 fixed point and every sum wraps at
// 65,536; (centerU, centerV) is what the screen centre (160, 100) looks at. Only entries of
// Angle mod 256 are used. Texels of colour 0 leave the frame pixel as it is.
// Reads ZoomSin, ZoomCos, ZoomRowU and ZoomRowV (BuildZoomTables must have run).
void DrawRotozoom(RotozoomMode mode, const std::uint8_t* texture, std::uint16_t angle,
                  std::int32_t zoom, std::uint16_t centerU, std::uint16_t centerV,
                  std::uint8_t* frameBuffer);

// The two builds of the inner loop, which draw the same pixels: Packed runs on every x86-64
// processor, Inserted needs AVX2. DrawRotozoom takes Inserted where the processor has it; a build
// without the x86 vector paths (partlib/vector_paths.h) draws Inserted with Packed.
using partlib::CanInsertTexels;
using partlib::TexelFetch;
void DrawRotozoomWith(TexelFetch fetch, RotozoomMode mode, const std::uint8_t* texture,
                      std::uint16_t angle, std::int32_t zoom, std::uint16_t centerU,
                      std::uint16_t centerV, std::uint8_t* frameBuffer);

// The four steps of one call: t1, t2 the column step in u and v, t3, t4 the row step.
struct RotozoomSteps {
    std::uint16_t t1, t2, t3, t4;
};
RotozoomSteps RotozoomStepsFor(std::uint16_t angle, std::int32_t zoom);

}  // namespace intro
