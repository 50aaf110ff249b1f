// The rotozoomer: per row one start point and one step, then a walk through the texture.
#include "parts/intro/rotozoom.h"

#include "parts/intro/intro_tables.h"

namespace intro {

namespace {
// A 32-bit product divided by 128, truncated toward zero, kept as 16 bits.
std::uint16_t Scaled(std::int16_t factor, std::int32_t zoom) {
    return static_cast<std::uint16_t>((static_cast<std::int32_t>(factor) * zoom) / 128);
}

template <unsigned kMask>
void DrawRows(const std::uint8_t* texture, RotozoomSteps s, std::uint16_t uStart,
              std::uint16_t vStart, std::uint8_t* frameBuffer) {
    alignas(64) std::uint8_t texels[320];
    for (int y = 0; y < 200; ++y) {
        // Only bits 8..15 of u and v are ever used, so they run on in 32 bits and the carries
        // past bit 15 are masked away: the same texels as sums taken modulo 65,536.
        std::uint32_t u = static_cast<std::uint16_t>(uStart + y * s.t3);
        std::uint32_t v = static_cast<std::uint16_t>(vStart + y * s.t4);
        // The column step grows by 1/256 texel per row: the picture shears as it goes down.
        const std::uint32_t du = static_cast<std::uint16_t>(s.t1 + y);
        const std::uint32_t dv = s.t2;
        for (int x = 0; x < 320; ++x) {
            u += du;
            v += dv;
            // The high bytes are the texel row and column.
            texels[x] = texture[(v & (kMask << 8)) | ((u >> 8) & kMask)];
        }
        // Colour 0 is transparent: the frame keeps its pixel there.
        std::uint8_t* out = frameBuffer + y * 320;
        for (int x = 0; x < 320; ++x) out[x] = texels[x] != 0 ? texels[x] : out[x];
    }
}
}  // namespace

RotozoomSteps RotozoomStepsFor(std::uint16_t angle, std::int32_t zoom) {
    const int a = angle & 0xFF;
    return {Scaled(ZoomCos[a], zoom), Scaled(ZoomSin[a], zoom), Scaled(ZoomRowU[a], zoom),
            Scaled(ZoomRowV[a], zoom)};
}

void DrawRotozoom(RotozoomMode mode, const std::uint8_t* texture, std::uint16_t angle,
                  std::int32_t zoom, std::uint16_t centerU, std::uint16_t centerV,
                  std::uint8_t* frameBuffer) {
    const RotozoomSteps s = RotozoomStepsFor(angle, zoom);
    const auto uStart = static_cast<std::uint16_t>(centerU - 100 * s.t3 - 160 * s.t1);
    const auto vStart = static_cast<std::uint16_t>(centerV - 100 * s.t4 - 160 * s.t2);
    if (mode == RotozoomMode::Tile) {
        DrawRows<0x3F>(texture, s, uStart, vStart, frameBuffer);
    } else {
        DrawRows<0xFF>(texture, s, uStart, vStart, frameBuffer);
    }
}

}  // namespace intro
